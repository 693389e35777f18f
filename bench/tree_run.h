// The trees run: a generated tree merged by the program and by the design
// floor in paired runs on one processor, its peak memory, and for the mixed
// trees the in-process figures (the merge, a copy-only pass and both
// passes without renaming through the same text layer, the plain renaming).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "paired.h"
#include "trees.h"

namespace bench {

struct TreeFigures {
  TreeLayout layout;
  double largestMiB = 0;  // the largest source as generated
  double merge = 0, copy = 0, twoPasses = 0, reference = 0;  // in-process, 0 when not measured
  PairedRuns runs;
  long peakKiB = -1;
  bool completed = false;  // every run of the program and the floor ended with status 0 in time
};

struct TreePlan {
  PairedPlan paired;
  const char* against = nullptr;  // another build, run in the same rounds
  bool inProcess = false;         // also the in-process figures
  bool withReference = false;     // and the plain renaming
};

// Generates the tree in a directory under `root`, measures it, prints its
// figures and removes it.
TreeFigures measureTree(const std::filesystem::path& root, const TreeLayout& layout, const TreePlan& plan);

// The bound and the aim a tree's ratio to the floor is held to, 0 for
// none: 2 x and 1.5 x on the label-dense mixed and named trees, 3 x on the
// named tree of more than 320,000 labels a source; on the dense trees of
// 20,000, 80,000, 320,000 and 1,280,000 labels, those of denseTargets.
double boundFor(const TreeLayout& layout);
double aimFor(const TreeLayout& layout);

// The dense trees' bounds and aims.  They are set against a floor written
// straight on the system calls (each source read twice in block-aligned
// transfers, the text written in aligned windows, nothing between), which
// knit_floor, doing the same I/O, runs a little faster than; so each is
// held as a ratio to knit_floor, the floor every tree is timed against,
// and printed with the ratio to the straight floor it stands for.
struct DenseTarget {
  std::size_t labels;  // a source
  double bound, aim;   // x knit_floor
  double straightBound, straightAim;  // x a floor written straight
};
extern const DenseTarget denseTargets[4];
extern const char* const straightNote;

// The dense target of the layout, or null for another shape or count.
const DenseTarget* denseTargetFor(const TreeLayout& layout);

// Each tree's bound and aim, as a sentence and whether the tree's median
// ratio meets it (a tree whose runs failed meets none); a dense tree's
// gives the ratio to the floor written straight as "x straight", which
// straightNote tells.
struct TreeAim {
  std::string target;
  bool met;
};
std::vector<TreeAim> treeAims(const std::vector<TreeFigures>& trees);

// 1280000 as "1,280,000".
std::string grouped(std::size_t n);

// The trees side by side: each one's median ratio to the floor, its range,
// and where it stands against its bound and aim; with another build, the
// ratio to it, marked where the program is slower.
void printTrees(const std::vector<TreeFigures>& trees, bool withAgainst);

}  // namespace bench
