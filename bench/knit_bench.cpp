// Times whole merges of generated trees against the design floor (a small
// program doing only the merge's own I/O, knit_floor), against a copy-only
// pass over the same bytes through the same text layer, and against the
// plain renaming, and reports peak memory.  Every figure is a ratio within
// one run.
//
//   knit_bench                 the ordinary trees side by side, the one-line
//                              jump table, and the aims each meets or misses
//   knit_bench MIB LABELS      one tree of 7 files of MIB MiB, LABELS labels each
//   knit_bench --generate DIR MIB LABELS   only writes such a tree into DIR
//   knit_bench --families [SECONDS] [NAME...]
//                              how time and memory grow on the families of
//                              hard sources; each run is killed after SECONDS
//                              (60); all families, or the ones named
//   knit_bench --generate-family NAME SIZE DIR   only writes a family's tree
//   knit_bench --all           the default run, then every family
//   knit_bench --start-up      only the start-up on the sample tree
//   --against PATH             with any of the runs above: another build of
//                              the program timed in the same rounds
//
// It exits 0 when every run completed, whatever aims were missed: those
// are printed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "child.h"
#include "families.h"
#include "family_run.h"
#include "merge/knit_sources.h"
#include "merge/label_scan.h"
#include "merge/rename/rename.h"
#include "support/plain_renaming.h"
#include "support/renaming.h"
#include "textio/console.h"
#include "textio/text_file.h"

namespace fs = std::filesystem;

namespace {

// A deterministic tree: assembly-like lines, `labels` definition lines per
// file, each label referenced about three times; odd files use CR LF.
void generateTree(const fs::path& root, std::size_t bytesPerFile, std::size_t labels) {
  fs::create_directories(root / "gmp-2.0.2" / "mpn");
  std::uint64_t seed = 12345;
  auto next = [&seed](std::uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  static const char* const stems[] = {"Loop", "L", "Lend", "Lcarry_", "Lx.", "LL"};
  static const char* const plain[] = {"\tmovl\t(%esi),%eax\n", "\tadcl\t(%edx),%eax\n", "\tleal\t4(%esi),%esi\n",
                                      "\tdecl\t%ecx\n", "# carry into the next limb\n", "\tmull\t%ebp\n"};
  for (std::size_t k = 0; k < merge::InputNames.size(); ++k) {
    std::string text;
    text.reserve(bytesPerFile + 256);
    const bool crlf = k % 2 == 1;
    const std::size_t perLabel = labels ? bytesPerFile / labels : bytesPerFile;
    auto name = [&](std::size_t i) { return std::string(stems[i % 6]) + std::to_string(i); };
    std::size_t defined = 0;
    while (text.size() < bytesPerFile) {
      std::string line;
      if (defined < labels && text.size() >= defined * perLabel) {
        line = name(defined++) + ":\tmovl\t%eax,(%edi)\n";
      } else if (labels && next(4) == 0) {
        line = "\tjnz\t" + name(next(labels)) + "\n";
      } else {
        line = plain[next(6)];
      }
      if (crlf) {
        line.pop_back();
        line += "\r\n";
      }
      text += line;
    }
    std::ofstream out(root / "gmp-2.0.2" / "mpn" / ("tmp-" + std::string(merge::InputNames[k])), std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

// One timed run, from an absent gmp2.s.
template <typename Work>
double seconds(Work work) {
  std::error_code ignored;
  fs::remove("gmp2.s", ignored);
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void mergeFast() {
  const auto paths = merge::inputPaths();
  merge::knitSources(paths, merge::OutputName);
}

// Every line of every source written out unchanged.  Without the label
// pass it is the floor: every byte read once and written once.  With it, it
// is the merge's own reading (label pass, rewind, copy pass) without the
// renaming, so that the renaming's cost shows apart from the second read.
void copyLines(bool withLabelPass) {
  textio::TextFile* output = textio::openText(merge::OutputName, textio::modeAppendText);
  std::string line;
  for (const std::string& path : merge::inputPaths()) {
    textio::TextFile* input = textio::openText(path, textio::modeReadText);
    if (withLabelPass) {
      testing_support::collectLabels(*input);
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
  textio::TextFile* output = textio::openText(merge::OutputName, textio::modeAppendText);
  std::string line;
  std::int64_t counter = 0;
  for (const std::string& path : merge::inputPaths()) {
    textio::TextFile* input = textio::openText(path, textio::modeReadText);
    std::vector<std::string> labels = testing_support::collectLabels(*input);
    textio::rewind(*input);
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

// Peak resident memory of the program itself merging the tree, in KiB, or
// -1 when the run did not complete.
long peakKiB() {
  std::error_code ignored;
  fs::remove("gmp2.s", ignored);
  const bench::ChildRun run = bench::runChild(KNIT_PROGRAM_PATH, fs::current_path(), 600);
  if (run.failed || run.timedOut) {
    std::printf("(the program failed)\n");
    return -1;
  }
  return run.peakKiB;
}

struct Figures {
  std::size_t mib, labels;
  double merge, copy, twoPasses, reference;
  double program, floor, against;  // each in a process of its own
  long peak;
  bool completed;  // every run ended with status 0 in time
};

// A program of its own run in `tree`, from an absent gmp2.s; its seconds,
// or a negative figure when it failed or ran out of time.
double childSeconds(const char* program, const fs::path& tree) {
  std::error_code ignored;
  fs::remove(tree / "gmp2.s", ignored);
  const bench::ChildRun run = bench::runChild(program, tree, 600);
  if (run.failed || run.timedOut) {
    std::printf("(%s failed)\n", program);
    return -1;
  }
  return run.seconds;
}

// The best of a figure's rounds, or -1 from the first failed one on.
void keepBest(double& best, double run) {
  if (best < 0) return;
  best = run < 0 ? -1 : std::min(best, run);
}

// `against`, when not null, is another build of the program, run in the
// same rounds.
Figures measure(const fs::path& root, std::size_t mib, std::size_t labels, bool withReference,
                const char* against) {
  fs::path tree = root / (std::to_string(mib) + "MiB-" + std::to_string(labels));
  generateTree(tree, mib << 20, labels);
  fs::current_path(tree);
  Figures f{};
  f.mib = mib;
  f.labels = labels;
  f.peak = peakKiB();
  // The runs take turns, so that a slow spell of the machine touches all of
  // them; each figure is the best of its nine, as this machine varies.
  f.copy = f.twoPasses = f.merge = f.program = f.floor = f.against = 1e300;
  for (int round = 0; round < 9; ++round) {
    f.copy = std::min(f.copy, seconds([] { copyLines(false); }));
    f.twoPasses = std::min(f.twoPasses, seconds([] { copyLines(true); }));
    f.merge = std::min(f.merge, seconds(mergeFast));
    keepBest(f.floor, childSeconds(KNIT_FLOOR_PATH, tree));
    keepBest(f.program, childSeconds(KNIT_PROGRAM_PATH, tree));
    if (against != nullptr) keepBest(f.against, childSeconds(against, tree));
  }
  // The other program's failure is printed, not counted.
  f.completed = f.peak >= 0 && f.floor > 0 && f.program > 0;
  f.reference = withReference ? seconds(mergeReference) : 0;
  std::printf("7 x %zu MiB, %zu labels per file: merge %.3f s, copy-only %.3f s (x%.2f), both passes without renaming %.3f s",
              mib, labels, f.merge, f.copy, f.merge / f.copy, f.twoPasses);
  if (withReference) std::printf(", plain renaming %.3f s (%.0f times slower)", f.reference, f.reference / f.merge);
  std::printf(", peak memory %.1f MiB\n", static_cast<double>(f.peak) / 1024);
  std::printf("  in processes of their own: the program %.3f s, the design floor %.3f s (x%.2f)", f.program, f.floor,
              f.program / f.floor);
  if (against != nullptr) std::printf(", the other program %.3f s (x%.2f)", f.against, f.program / f.against);
  std::printf("\n");
  std::fflush(stdout);
  fs::current_path(root);
  fs::remove_all(tree);
  return f;
}

// The trees side by side: each one's ratio to the design floor and, on
// the label-dense trees, how it stands against the bound of 2 x and the
// aim of 1.5 x.
void printTrees(const std::vector<Figures>& trees, bool withAgainst) {
  std::printf("\n%-34s %9s %9s %7s %9s", "tree (7 files)", "program", "floor", "ratio", "peak MiB");
  if (withAgainst) std::printf(" %9s %9s", "other", "x other");
  std::printf("  against the floor\n");
  for (const Figures& f : trees) {
    char tree[64];
    std::snprintf(tree, sizeof tree, "%zu MiB, %zu labels a file", f.mib, f.labels);
    const double ratio = f.program / f.floor;
    std::printf("%-34s %9.3f %9.3f %7.2f %9.1f", tree, f.program, f.floor, ratio, static_cast<double>(f.peak) / 1024);
    if (withAgainst && f.against < 0) std::printf(" %9s %9s", "failed", "");
    if (withAgainst && f.against >= 0)
      std::printf(" %9.3f %8.2f%s", f.against, f.program / f.against, f.program > f.against ? "!" : " ");
    const bool dense = f.labels >= 20000;
    std::printf("  %s\n", !f.completed ? "FAILED RUN"
                           : !dense     ? "(no aim)"
                           : ratio <= 1.5 ? "aim met (1.5 x)"
                           : ratio <= 2   ? "within 2 x, over the 1.5 x aim"
                                          : "MISSED: over 2 x");
  }
  if (withAgainst) std::printf("(! the program is slower than the other one)\n");
}

// The one-line jump table at 4 x and 16 x the labels: the program in a
// child, bounded in time, rounds interleaved over the sizes; a size is run
// again only while its runs are short.  Returns each size's best time, 0
// for a timeout or a failure.
std::vector<double> jumpTables(const fs::path& root, double timeoutSeconds) {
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
      const bench::ChildRun run = bench::runChild(KNIT_PROGRAM_PATH, trees[i], timeoutSeconds);
      if (run.timedOut || run.failed) {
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
// the making of the process.  The program and the floor take turns; the
// figure is the median of the ratios of each pair of runs, which a slow
// spell of the machine moves least.
double startUp(const fs::path& root) {
  const fs::path tree = root / "sample";
  fs::copy(KNIT_SAMPLE_TREE, tree, fs::copy_options::recursive);
  constexpr int rounds = 301;
  std::vector<double> program, floor, ratio;
  for (int round = 0; round < rounds; ++round) {
    floor.push_back(childSeconds(KNIT_FLOOR_PATH, tree));
    program.push_back(childSeconds(KNIT_PROGRAM_PATH, tree));
    ratio.push_back(program.back() / floor.back());
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  std::printf("start-up on the sample tree (7 sources under 1 KiB), median of %d runs: the program %.2f ms, the design "
              "floor %.2f ms, median of the ratios x%.2f\n",
              rounds, 1e3 * median(program), 1e3 * median(floor), median(ratio));
  std::fflush(stdout);
  fs::remove_all(tree);
  return median(ratio);
}

void report(const char* target, bool met) { std::printf("  %-70s %s\n", target, met ? "met" : "MISSED"); }

// The default run: the ordinary trees side by side and the jump table,
// then the aims.  Returns whether every run of the program completed.
bool runTrees(const fs::path& root, const char* against) {
  bool completed = true;
  // The smallest input: a run that is mostly the making of the process.
  const double start = startUp(root);
  // The usual input: ordinary trees, sparse and label-dense.
  const std::vector<Figures> trees = {measure(root, 1, 2000, true, against), measure(root, 8, 20000, false, against),
                                      measure(root, 8, 80000, false, against)};
  // The worst input of the usual shape: one line naming every label.
  const std::vector<double> jump = jumpTables(root, 60);
  printTrees(trees, against != nullptr);
  const Figures &small = trees[0], &base = trees[1], &many = trees[2];
  auto grows = [&](std::size_t i) { return jump[i] > 0 && jump[i - 1] > 0 && jump[i] <= 6 * jump[i - 1]; };
  std::printf("\naims (a missed aim is reported here, not in the exit status):\n");
  report("start-up at most 1.2 x the design floor (sample tree)", start <= 1.2);
  report("merge at most 2 x the design floor (8 MiB, 20,000 labels)", base.program <= 2 * base.floor);
  report("merge at most 2 x the design floor (8 MiB, 80,000 labels)", many.program <= 2 * many.floor);
  report("merge at most 1.5 x the design floor (8 MiB, 20,000 labels)", base.program <= 1.5 * base.floor);
  report("merge at most 1.5 x the design floor (8 MiB, 80,000 labels)", many.program <= 1.5 * many.floor);
  report("4 x the labels at most 1.2 x the time (80,000 vs 20,000)", many.merge <= 1.2 * base.merge);
  report("at least 100 x faster than plain renaming (1 MiB, 2,000)", small.reference >= 100 * small.merge);
  report("peak memory under 16 MiB", std::max(base.peak, many.peak) < 16 * 1024);
  report("jump table: 4 x the labels at most 6 x the time (40,000 vs 10,000)", grows(1));
  report("jump table: 4 x the labels at most 6 x the time (160,000 vs 40,000)", grows(2));
  if (against != nullptr) {
    for (const Figures& f : trees) {
      char target[96];
      std::snprintf(target, sizeof target, "no slower than the other program (%zu MiB, %zu labels)", f.mib, f.labels);
      report(target, f.against >= 0 && f.program <= f.against);
    }
  }
  for (const Figures& f : trees) completed &= f.completed;
  for (double seconds : jump) completed &= seconds > 0;
  return completed;
}

}  // namespace

int main(int argc, char** argv) {
  textio::startRun(merge::mergeDriver);
  // --against PATH, anywhere: another build of the program, timed in the
  // same rounds.
  const char* against = nullptr;
  // Runs start in the trees' own directories, so a path given relative to
  // the caller's is made absolute first.
  std::string againstPath;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--against" && i + 1 < argc) {
      againstPath = fs::absolute(argv[++i]).string();
      against = againstPath.c_str();
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (against != nullptr && ::access(against, X_OK) != 0) {
    std::fprintf(stderr, "knit_bench: can't run %s\n", against);
    return 2;
  }
  const std::string mode = args.empty() ? "" : args[0];
  if (args.size() == 4 && mode == "--generate") {
    generateTree(args[1], std::strtoul(args[2].c_str(), nullptr, 10) << 20, std::strtoul(args[3].c_str(), nullptr, 10));
    return 0;
  }
  if (args.size() == 4 && mode == "--generate-family") {
    const bench::Family* family = bench::findFamily(args[1]);
    if (family == nullptr) {
      std::fprintf(stderr, "knit_bench: no family %s\n", args[1].c_str());
      return 2;
    }
    bench::writeTree(args[3], bench::familySources(*family, std::strtoul(args[2].c_str(), nullptr, 10)));
    return 0;
  }
  std::string pattern = (fs::temp_directory_path() / "knit-bench-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  bool completed = true;
  if (mode == "--families") {
    double timeout = 60;
    std::vector<std::string> names;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (i == 1 && std::strtod(args[i].c_str(), nullptr) > 0) {
        timeout = std::strtod(args[i].c_str(), nullptr);
      } else {
        names.push_back(args[i]);
      }
    }
    completed = bench::runFamilies(root, timeout, names, against);
  } else if (args.size() == 2) {
    const std::size_t mib = std::strtoul(args[0].c_str(), nullptr, 10);
    const Figures one = measure(root, mib, std::strtoul(args[1].c_str(), nullptr, 10), false, against);
    printTrees({one}, against != nullptr);
    completed = one.completed;
  } else if (mode == "--start-up") {
    report("start-up at most 1.2 x the design floor (sample tree)", startUp(root) <= 1.2);
  } else if (mode == "--all") {
    completed = runTrees(root, against);
    std::printf("\n");
    completed &= bench::runFamilies(root, 60, {}, against);
  } else {
    completed = runTrees(root, against);
  }
  fs::remove_all(root);
  if (!completed) std::printf("some run failed or ran out of time\n");
  return completed ? 0 : 1;
}
