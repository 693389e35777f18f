// The trees run: a generated tree merged by the program and by the design
// floor in paired runs on one processor, its peak memory, and for the mixed
// trees the in-process figures (the merge, a copy-only pass and both
// passes without renaming through the same text layer, the plain renaming).
#pragma once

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
// none: 2 x and 1.5 x on the label-dense trees, 3 x on the named tree of
// more than 320,000 labels a source.
double boundFor(const TreeLayout& layout);
double aimFor(const TreeLayout& layout);

// 1280000 as "1,280,000".
std::string grouped(std::size_t n);

// The trees side by side: each one's median ratio to the floor, its range,
// and where it stands against its bound and aim; with another build, the
// ratio to it, marked where the program is slower.
void printTrees(const std::vector<TreeFigures>& trees, bool withAgainst);

}  // namespace bench
