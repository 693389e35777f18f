/*
 * Measures how fast and in how much memory generated source trees are merged, and judges each tree
 * against its targets. measureTree drives one tree from generation to removal: a child run for
 * peak memory, the optional in-process timings, then the paired runs, all gathered in one
 * TreeFigures. treeAims and printTrees later work from those figures alone, taking their limits
 * from boundFor and aimFor, where 0 stands for no limit. The in-process timings work through
 * relative names, so they depend on the process's current directory being the tree, which
 * measureTree sets and resets around them.
 */
#include "tree_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "harness/plain_renaming.h"
#include "merge/knit_sources.h"
#include "merge/label_scan.h"
#include "merge/rename/rename.h"
#include "textio/text_file.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// One timed run, from an absent gmp2.s.
template <typename Work>
double seconds(Work work) {
  // The output is opened for appending by the passes below, so a file left from an earlier run
  // would grow instead of being written afresh. The removal comes before the clock starts and is
  // not counted, and its error is dropped because the file may well be absent.
  std::error_code ignored;
  fs::remove("gmp2.s", ignored);
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The listing of the input paths falls inside the timed span, as it does in copyLines and
// mergeReference, so the figures stay comparable.
void mergeFast() {
  const auto paths = merge::inputPaths();
  merge::knitSources(paths, merge::OutputName);
}

// Every line of every source written out unchanged.  Without the label
// pass it is the floor: every byte read once and written once.  With it, it
// is the merge's own reading (label pass, rewind, copy pass) without the
// renaming, so that the renaming's cost shows apart from the second read.
void copyLines(bool withLabelPass) {
  textio::Writer* output = textio::openText(merge::OutputName, textio::modeAppendText);
  std::string line;
  for (const std::string& path : merge::inputPaths()) {
    textio::Reader* input = textio::openText(path, textio::modeReadText);
    if (withLabelPass) {
      // A new set for each source, so that labels do not carry over from one source to the next
      // and building the set is part of the measured cost.
      merge::LabelSet labels;
      merge::collectDefinitions(*input, labels);
      // The label pass has consumed the reader, so without the rewind the copy loop would find no
      // lines left.
      textio::rewind(*input);
    }
    while (!textio::atEnd(*input)) {
      textio::readLine(*input, line);
      textio::writeText(*output, line);
    }
    textio::closeText(*input);
  }
  textio::closeText(*output);
}

// The same merge with the plain renaming.
void mergeReference() {
  textio::Writer* output = textio::openText(merge::OutputName, textio::modeAppendText);
  std::string line;
  // Runs on across the sources: if the first one defines 3 labels, the second is numbered from 3
  // further on.
  std::int64_t counter = 0;
  for (const std::string& path : merge::inputPaths()) {
    textio::Reader* input = textio::openText(path, textio::modeReadText);
    merge::LabelSet found;
    merge::collectDefinitions(*input, found);
    std::vector<std::string> labels;  // the last definition first, as the plain rule takes them
    for (auto id = found.definitions().rbegin(); id != found.definitions().rend(); ++id) labels.emplace_back(found.label(*id));
    textio::rewind(*input);
    // The table has to be complete before the first line is rewritten, since a line may name a
    // label that is defined further down.
    auto table = plain::numberLabels(plain::orderLabels(labels), counter);
    while (!textio::atEnd(*input)) {
      textio::readLine(*input, line);
      textio::writeText(*output, plain::rewriteLine(line, table));
    }
    textio::closeText(*input);
    counter += static_cast<std::int64_t>(labels.size());
  }
  textio::closeText(*output);
}

// Peak resident memory of the program merging the tree, in KiB, or -1 when
// the run did not complete.
long peakKiB(const fs::path& tree, const PairedPlan& plan) {
  // Measured in a child process, so that the benchmark's own memory does not count. The output is
  // removed before the run and again after it, ahead of the check for failure, so that a failed
  // run leaves no partial output for the later runs either.
  std::error_code ignored;
  fs::remove(tree / "gmp2.s", ignored);
  const ChildRun run = runProgram(KNIT_PROGRAM_PATH, tree, plan.timeout, plan.cpu);
  fs::remove(tree / "gmp2.s", ignored);
  if (!run.completed()) {
    std::printf("(the program failed)\n");
    return -1;
  }
  return run.peakKiB;
}

// Four significant digits hide the few bytes by which a source overshoots its size: a largest
// source just over 8 MiB gives "mixed, 7 x 8 MiB, 20,000".
std::string treeName(const TreeFigures& f) {
  char mib[32];
  std::snprintf(mib, sizeof mib, "%.4g", f.largestMiB);
  return std::string(shapeName(f.layout.shape)) + ", 7 x " + mib + " MiB, " + grouped(f.layout.labels);
}

}  // namespace

std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three, except at the
    // front. For 1280000 that is before index 1 (6 left) and index 4 (3 left), giving "1,280,000".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Rows are filled by position: labels, bound, aim, then the same two limits against the straight
// floor. In each row the aim is tighter than the bound.
const DenseTarget denseTargets[4] = {
    {20000, 1.75, 1.58, 1.5, 1.35},
    {80000, 1.85, 1.70, 1.6, 1.45},
    {320000, 2.1, 1.82, 1.8, 1.55},
    {1280000, 2.6, 2.2, 2.2, 1.9},
};

const char* const straightNote =
    "(x straight: as a ratio to a floor written straight on the system calls, which knit_floor runs a little "
    "faster than)";

const DenseTarget* denseTargetFor(const TreeLayout& layout) {
  if (layout.shape != TreeShape::Dense) return nullptr;
  // The count must match exactly: a dense tree of 100,000 labels has no target, and so gets
  // neither a bound nor an aim.
  for (const DenseTarget& target : denseTargets)
    if (target.labels == layout.labels) return &target;
  return nullptr;
}

double boundFor(const TreeLayout& layout) {
  if (layout.shape == TreeShape::Dense) {
    const DenseTarget* target = denseTargetFor(layout);
    return target ? target->bound : 0;
  }
  // The limit changes just past 320,000: a named tree of exactly that many labels is held to 2,
  // one with a label more to 3. Named trees have a bound at any count, mixed ones from 20,000
  // labels up.
  if (layout.shape == TreeShape::Named) return layout.labels > 320000 ? 3 : 2;
  return layout.labels >= 20000 ? 2 : 0;
}

double aimFor(const TreeLayout& layout) {
  if (layout.shape == TreeShape::Dense) {
    const DenseTarget* target = denseTargetFor(layout);
    return target ? target->aim : 0;
  }
  // Above 320,000 labels a named tree keeps its bound of 3 but has no aim. Wherever an aim is
  // given here, boundFor gives a bound too, which printTrees relies on when it takes a bound of 0
  // to mean no aim either.
  if (layout.shape == TreeShape::Named) return layout.labels > 320000 ? 0 : 1.5;
  return layout.labels >= 20000 ? 1.5 : 0;
}

// A tree adds up to two entries, and none where both limits are 0. A dense tree of 80,000 labels
// with a median ratio of 1.8 meets its bound of 1.85 but not its aim of 1.7.
std::vector<TreeAim> treeAims(const std::vector<TreeFigures>& trees) {
  std::vector<TreeAim> aims;
  for (const TreeFigures& f : trees) {
    const double ratio = f.runs.toFloor.median;
    const DenseTarget* dense = denseTargetFor(f.layout);
    const std::string tree =
        std::string(shapeName(f.layout.shape)) + ", " + grouped(f.layout.labels) + " labels a source";
    // A dense tree's aims are also given as ratios to a floor written
    // straight on the system calls.
    const auto add = [&](const char* kind, double most, double straight) {
      char target[192];
      if (dense != nullptr)
        std::snprintf(target, sizeof target, "%s %.3g x the design floor, %.3g x straight (%s)", kind, most, straight,
                      tree.c_str());
      else
        std::snprintf(target, sizeof target, "%s %.3g x the design floor (%s)", kind, most, tree.c_str());
      // A failed run can leave a ratio that means nothing, so completion is tested along with the
      // limit.
      aims.push_back({target, f.completed && ratio <= most});
    };
    if (const double bound = boundFor(f.layout); bound > 0)
      add("merge at most", bound, dense != nullptr ? dense->straightBound : 0);
    if (const double aim = aimFor(f.layout); aim > 0)
      add(dense != nullptr ? "aim: at most" : "merge at most", aim, dense != nullptr ? dense->straightAim : 0);
  }
  return aims;
}

TreeFigures measureTree(const fs::path& root, const TreeLayout& layout, const TreePlan& plan) {
  const fs::path tree =
      root / (std::string(shapeName(layout.shape)) + "-" + std::to_string(layout.bytesPerFile) + "-" + std::to_string(layout.labels));
  generateTree(tree, layout);
  TreeFigures f;
  f.layout = layout;
  f.largestMiB = static_cast<double>(largestSource(tree)) / (1 << 20);
  f.peakKiB = peakKiB(tree, plan.paired);
  if (plan.inProcess) {
    // The in-process figures take turns too; each is the best of its nine.
    fs::current_path(tree);
    // Starts above any real time, so that the first round always replaces it.
    f.copy = f.twoPasses = f.merge = 1e300;
    // Taking the three in turn spreads a slow spell of the machine over all of them, where nine
    // runs of one in a row could take it alone.
    for (int round = 0; round < 9; ++round) {
      f.copy = std::min(f.copy, seconds([] { copyLines(false); }));
      f.twoPasses = std::min(f.twoPasses, seconds([] { copyLines(true); }));
      f.merge = std::min(f.merge, seconds(mergeFast));
    }
    // Timed once, while the other three keep the best of nine rounds.
    if (plan.withReference) f.reference = seconds(mergeReference);
    std::error_code ignored;
    fs::remove("gmp2.s", ignored);
    // The current directory belongs to the whole process, so it must leave the tree before the
    // tree is removed below. A relative `root` would be resolved inside the tree here, so with
    // in-process figures it has to be absolute.
    fs::current_path(root);
  }
  f.runs = runPaired(tree, KNIT_PROGRAM_PATH, KNIT_FLOOR_PATH, plan.against, plan.paired);
  // Both the memory run and the paired runs must have succeeded; peakKiB is -1 after a failure.
  f.completed = f.peakKiB >= 0 && f.runs.completed;

  std::printf("%s labels a source", treeName(f).c_str());
  if (plan.inProcess) {
    std::printf(": in-process merge %.3f s, copy-only %.3f s (x%.2f), both passes without renaming %.3f s", f.merge,
                f.copy, f.merge / f.copy, f.twoPasses);
    if (plan.withReference)
      std::printf(", plain renaming %.3f s (%.0f times slower)", f.reference, f.reference / f.merge);
  }
  std::printf(", peak memory %.1f MiB\n", static_cast<double>(f.peakKiB) / 1024);
  const PairedRuns& r = f.runs;
  std::printf("  %zu paired runs on processor %d: the program %.3f s, the design floor %.3f s, x%.2f (%.2f to %.2f)",
              r.program.size(), plan.paired.cpu, r.programSeconds.median, r.floorSeconds.median, r.toFloor.median,
              r.toFloor.low, r.toFloor.high);
  if (plan.against != nullptr && r.otherCompleted)
    std::printf(", the other program %.3f s, x%.2f (%.2f to %.2f)", r.otherSeconds.median, r.toOther.median,
                r.toOther.low, r.toOther.high);
  if (plan.against != nullptr && !r.otherCompleted) std::printf(", the other program failed");
  std::printf("\n");
  // Shows this tree's figures before the next, possibly long, measurement even when the output
  // goes to a pipe or a file.
  std::fflush(stdout);
  fs::remove_all(tree);
  return f;
}

void printTrees(const std::vector<TreeFigures>& trees, bool withAgainst) {
  std::printf("\n%-36s %9s %9s %6s %13s %8s", "tree: shape, sources, labels each", "program", "floor", "ratio",
              "range", "peak MiB");
  if (withAgainst) std::printf(" %9s %8s %13s", "other", "x other", "range");
  std::printf("  against the floor\n");
  bool anySlower = false;
  for (const TreeFigures& f : trees) {
    const PairedRuns& r = f.runs;
    char range[32];
    std::snprintf(range, sizeof range, "%.2f to %.2f", r.toFloor.low, r.toFloor.high);
    std::printf("%-36s %9.3f %9.3f %6.2f %13s %8.1f", treeName(f).c_str(), r.programSeconds.median,
                r.floorSeconds.median, r.toFloor.median, range, static_cast<double>(f.peakKiB) / 1024);
    // The empty fields keep the column widths, so that the verdict stays aligned with the other
    // rows.
    if (withAgainst && !r.otherCompleted) std::printf(" %9s %8s %13s", "failed", "", "");
    if (withAgainst && r.otherCompleted) {
      const bool slower = r.toOther.median > 1;
      anySlower |= slower;
      std::snprintf(range, sizeof range, "%.2f to %.2f", r.toOther.low, r.toOther.high);
      std::printf(" %9.3f %7.2f%s %13s", r.otherSeconds.median, r.toOther.median, slower ? "!" : " ", range);
    }
    // The order of the tests matters: failure first, then no bound, then the tighter aim before
    // the bound. For a dense tree of 80,000 labels, 1.65 gives "aim met (1.7 x)", 1.8 gives
    // "within 1.85 x, over the 1.7 x aim" and 1.9 gives "MISSED: over 1.85 x".
    const double bound = boundFor(f.layout), aim = aimFor(f.layout), ratio = r.toFloor.median;
    char verdict[64];
    if (!f.completed) {
      std::snprintf(verdict, sizeof verdict, "FAILED RUN");
    } else if (bound == 0) {
      std::snprintf(verdict, sizeof verdict, "(no aim)");
    } else if (aim > 0 && ratio <= aim) {
      std::snprintf(verdict, sizeof verdict, "aim met (%.3g x)", aim);
    } else if (ratio <= bound) {
      // Without an aim the shorter format is used, and printf ignores the extra argument.
      std::snprintf(verdict, sizeof verdict, aim > 0 ? "within %.3g x, over the %.3g x aim" : "within %.3g x", bound,
                    aim);
    } else {
      std::snprintf(verdict, sizeof verdict, "MISSED: over %.3g x", bound);
    }
    std::printf("  %s\n", verdict);
  }
  if (anySlower) std::printf("(! the program is slower than the other one: the median of the pairs is over 1)\n");
}

}  // namespace bench
