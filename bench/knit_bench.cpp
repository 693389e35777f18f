// Times whole merges of generated trees against the design floor (a small
// program doing only the merge's own I/O, knit_floor) in paired runs on one
// processor, and how the program's time and memory grow on families of
// hard sources; knit_bench --help lists the runs and the options.  Every
// figure is a ratio within one run.
//
// It exits 0 when every run completed, whatever aims were missed: those
// are printed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_options.h"
#include "harness/child.h"
#include "harness/families.h"
#include "family_run.h"
#include "memory_shapes.h"
#include "merge/knit_sources.h"
#include "paired.h"
#include "plots.h"
#include "textio/process/process_state.h"
#include "tree_run.h"
#include "trees.h"

namespace fs = std::filesystem;

namespace {

using bench::TreeShape;

constexpr std::size_t MiB = 1 << 20;

// The one-line jump table at 4 x and 16 x the labels: the program in a
// child, bounded in time, rounds interleaved over the sizes; a size is run
// again only while its runs are short.  Returns each size's best time, 0
// for a timeout or a failure.
std::vector<double> jumpTables(const fs::path& root, double timeoutSeconds, int cpu) {
  const bench::Family& family = *bench::findFamily("jumptable");
  const std::vector<std::size_t> sizes = {10000, 40000, 160000};
  std::vector<fs::path> trees;
  for (std::size_t labels : sizes) {
    trees.push_back(root / ("jumptable-" + std::to_string(labels)));
    bench::writeTree(trees.back(), bench::familySources(family, labels));
  }
  std::vector<double> best(sizes.size(), 1e300);
  std::vector<long> peak(sizes.size(), 0);
  std::vector<bool> again(sizes.size(), true);
  for (int round = 0; round < 5; ++round) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      if (!again[i]) continue;
      std::error_code ignored;
      fs::remove(trees[i] / "gmp2.s", ignored);
      const bench::ChildRun run = bench::runProgram(KNIT_PROGRAM_PATH, trees[i], timeoutSeconds, cpu);
      if (!run.completed()) {
        best[i] = 0;
        again[i] = false;
        continue;
      }
      best[i] = std::min(best[i], run.seconds);
      peak[i] = std::max(peak[i], run.peakKiB);
      again[i] = run.seconds < 2;
    }
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::printf("jump table, %zu labels on one line: ", sizes[i]);
    if (best[i] == 0) {
      std::printf("timeout or failure (> %.0f s)\n", timeoutSeconds);
    } else {
      std::printf("merge %.3f s, peak memory %.1f MiB", best[i], static_cast<double>(peak[i]) / 1024);
      if (i > 0 && best[i - 1] > 0) std::printf(" (x%.1f the time of %zu)", best[i] / best[i - 1], sizes[i - 1]);
      std::printf("\n");
    }
    fs::remove_all(trees[i]);
  }
  std::fflush(stdout);
  return best;
}

// Start-up: the sample tree's seven small sources, where a run is mostly
// the making of the process.  The program and the floor take turns 301
// times on one processor; the figure is the median of the ratios of the
// pairs.
double startUp(const fs::path& root, int cpu) {
  const fs::path tree = root / "sample";
  fs::copy(KNIT_SAMPLE_TREE, tree, fs::copy_options::recursive);
  bench::PairedPlan plan;
  plan.cpu = cpu;
  plan.minRounds = plan.maxRounds = 301;
  const bench::PairedRuns runs = bench::runPaired(tree, KNIT_PROGRAM_PATH, KNIT_FLOOR_PATH, nullptr, plan);
  std::printf("start-up on the sample tree (7 sources under 1 KiB), %zu paired runs on processor %d: the program "
              "%.2f ms, the design floor %.2f ms, median of the ratios x%.2f (%.2f to %.2f)\n",
              runs.program.size(), cpu, 1e3 * runs.programSeconds.median, 1e3 * runs.floorSeconds.median,
              runs.toFloor.median, runs.toFloor.low, runs.toFloor.high);
  std::fflush(stdout);
  fs::remove_all(tree);
  return runs.completed ? runs.toFloor.median : 1e300;
}

void report(const std::string& target, bool met) {
  std::printf("  %-88s %s\n", target.c_str(), met ? "met" : "MISSED");
}

// The aims' heading, and what "x straight" means where a dense tree is
// among `trees`.
void aimsHeading(const std::vector<bench::TreeFigures>& trees) {
  std::printf("\naims (a missed aim is reported here, not in the exit status):\n");
  for (const bench::TreeFigures& f : trees)
    if (bench::denseTargetFor(f.layout) != nullptr) {
      std::printf("%s\n", bench::straightNote);
      break;
    }
}

bench::TreePlan treePlan(const bench::Options& o, bool inProcess, bool withReference) {
  bench::TreePlan plan;
  plan.paired.cpu = o.cpu;
  plan.against = o.against.empty() ? nullptr : o.against.c_str();
  plan.inProcess = inProcess;
  plan.withReference = withReference;
  return plan;
}

// The points of the ratio plot, one a tree.
void addRatios(std::vector<bench::RatioPoint>& ratios, const std::vector<bench::TreeFigures>& trees) {
  for (const bench::TreeFigures& f : trees) {
    if (!f.completed) continue;
    const char* shape = f.layout.shape == TreeShape::Named   ? "named: every line but a definition names a label"
                        : f.layout.shape == TreeShape::Dense ? "dense: the same, in LF sources of the bounds' sizes"
                                                             : "mixed: one in four of those lines names one";
    ratios.push_back({shape, static_cast<double>(f.layout.labels), f.runs.toFloor.median, f.runs.toFloor.low,
                      f.runs.toFloor.high});
  }
}

// The default run: the start-up, the mixed, the named and the dense trees
// side by side and the jump table, then the aims.  Returns whether every run of
// the program completed.
bool runTrees(const fs::path& root, const bench::Options& o, std::vector<bench::RatioPoint>& ratios) {
  const double start = startUp(root, o.cpu);
  // The usual input: mixed trees, sparse and label-dense, measured in
  // process too, and the named ones, where every line that is not a
  // definition names a label.
  std::vector<bench::TreeFigures> trees;
  trees.push_back(bench::measureTree(root, {TreeShape::Mixed, 1 * MiB, 2000}, treePlan(o, true, true)));
  for (std::size_t labels : {20000, 80000})
    trees.push_back(bench::measureTree(root, {TreeShape::Mixed, 8 * MiB, labels}, treePlan(o, true, false)));
  for (std::size_t labels : {20000, 80000, 320000, 1280000})
    trees.push_back(bench::measureTree(root, {TreeShape::Named, 8 * MiB, labels}, treePlan(o, false, false)));
  // The reference-dense trees the program's bounds are set on.
  for (const bench::DenseTarget& target : bench::denseTargets)
    trees.push_back(bench::measureTree(
        root, {TreeShape::Dense, bench::denseMiB(target.labels) * MiB, target.labels}, treePlan(o, false, false)));
  // The worst input of the usual shape: one line naming every label.
  const std::vector<double> jump = jumpTables(root, 60, o.cpu);
  bench::printTrees(trees, !o.against.empty());
  addRatios(ratios, trees);
  const bench::TreeFigures &small = trees[0], &base = trees[1], &many = trees[2];
  auto grows = [&](std::size_t i) { return jump[i] > 0 && jump[i - 1] > 0 && jump[i] <= 6 * jump[i - 1]; };
  aimsHeading(trees);
  report("start-up at most 1.2 x the design floor (sample tree)", start <= 1.2);
  for (const bench::TreeAim& aim : bench::treeAims(trees)) report(aim.target, aim.met);
  report("4 x the labels at most 1.2 x the time in process (mixed, 80,000 vs 20,000)", many.merge <= 1.2 * base.merge);
  report("at least 100 x faster than plain renaming (mixed, 1 MiB, 2,000)", small.reference >= 100 * small.merge);
  report("peak memory under 16 MiB (mixed, 8 MiB, 20,000 and 80,000)", std::max(base.peakKiB, many.peakKiB) < 16 * 1024);
  report("jump table: 4 x the labels at most 6 x the time (40,000 vs 10,000)", grows(1));
  report("jump table: 4 x the labels at most 6 x the time (160,000 vs 40,000)", grows(2));
  if (!o.against.empty()) {
    for (const bench::TreeFigures& f : trees) {
      char target[128];
      std::snprintf(target, sizeof target, "no slower than the other program (%s, %s labels a source)",
                    bench::shapeName(f.layout.shape), bench::grouped(f.layout.labels).c_str());
      report(target, f.runs.otherCompleted && f.runs.toOther.median <= 1);
    }
  }
  bool completed = true;
  for (const bench::TreeFigures& f : trees) completed &= f.completed;
  for (double seconds : jump) completed &= seconds > 0;
  return completed;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options o = bench::parseOptions(argc, argv);
  textio::startProcess(merge::mergeDriver);
  switch (o.mode) {
    case bench::Mode::Generate:
      bench::generateTree(o.dir, {TreeShape::Mixed, o.mib * MiB, o.labels});
      return 0;
    case bench::Mode::GenerateNamed:
      bench::generateTree(o.dir, {TreeShape::Named, o.mib * MiB, o.labels});
      return 0;
    case bench::Mode::GenerateDense:
      bench::generateTree(o.dir, {TreeShape::Dense, o.mib * MiB, o.labels});
      return 0;
    case bench::Mode::GenerateFamily:
      bench::writeTree(o.dir, bench::familySources(*bench::findFamily(o.family), o.size));
      return 0;
    default:
      break;
  }
  if (o.cpu < 0) o.cpu = harness::defaultCpu();
  std::string pattern = (fs::temp_directory_path() / "knit-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "knit_bench: can't make a directory in %s\n", fs::temp_directory_path().c_str());
    return 1;
  }
  const fs::path root = pattern;
  const char* against = o.against.empty() ? nullptr : o.against.c_str();
  std::vector<bench::RatioPoint> ratios;
  std::vector<bench::FamilySeries> series;
  bool completed = true;
  switch (o.mode) {
    case bench::Mode::Families:
      completed = bench::runFamilies(root, o.timeout, o.names, against, &series);
      if (o.names.empty()) {
        std::printf("\n");
        completed &= bench::runMemoryShapes(root, o.timeout, {});
      }
      break;
    case bench::Mode::Memory:
      completed = bench::runMemoryShapes(root, o.timeout, o.names);
      break;
    case bench::Mode::OneMixed:
    case bench::Mode::OneNamed:
    case bench::Mode::OneDense: {
      const bool mixed = o.mode == bench::Mode::OneMixed;
      const TreeShape shape = mixed                                ? TreeShape::Mixed
                              : o.mode == bench::Mode::OneNamed ? TreeShape::Named
                                                                : TreeShape::Dense;
      const bench::TreeFigures one =
          bench::measureTree(root, {shape, o.mib * MiB, o.labels}, treePlan(o, mixed, false));
      bench::printTrees({one}, against != nullptr);
      const std::vector<bench::TreeAim> aims = bench::treeAims({one});
      if (!aims.empty()) aimsHeading({one});
      for (const bench::TreeAim& aim : aims) report(aim.target, aim.met);
      addRatios(ratios, {one});
      completed = one.completed;
      break;
    }
    case bench::Mode::StartUp:
      report("start-up at most 1.2 x the design floor (sample tree)", startUp(root, o.cpu) <= 1.2);
      break;
    case bench::Mode::All:
      completed = runTrees(root, o, ratios);
      std::printf("\n");
      completed &= bench::runFamilies(root, 60, {}, against, &series);
      std::printf("\n");
      completed &= bench::runMemoryShapes(root, 60, {});
      break;
    default:
      completed = runTrees(root, o, ratios);
      break;
  }
  if (!o.plotDir.empty()) {
    std::printf("\n");
    completed &= bench::writePlots(o.plotDir, ratios, series);
  }
  fs::remove_all(root);
  if (!completed) std::printf("some run failed or ran out of time\n");
  return completed ? 0 : 1;
}
