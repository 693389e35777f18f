#include "family_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "harness/families.h"
#include "memory_shapes.h"
#include "paired.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

struct Point {
  std::size_t size;
  double sourceMiB;  // the family's largest source, the largest of the seven
  double bytes;      // the family's sources, in all
  double boundMiB;   // the memory bound of its sources
  ChildRun run;
  ChildRun other;  // the program given with --against
  bool sameOutput = true;
};

// The bound the README states for the program's peak memory, worked out
// for the source that needs the most: its largest line of W bytes, which a
// piece's boundaries cannot outnumber (32 bytes each, and a bit a byte),
// nor its runs on any family (60 bytes each: a pile holds more than one run
// only under completions), its N distinct labels of B bytes in all and its D
// definitions.  Each term of the README's list is taken at its largest:
// the line (W), the label set (B + 16 N + 4 D), the table (16 N + 4 D), the
// slots (64 N), the automaton (a node of 13 bytes per label byte, and
// 16 N + B while it is made), the chains (12 N), the holders (at most one each two
// label bytes, 16 bytes each: 8 B); and 16 MiB for the process itself.
double memoryBoundMiB(const std::vector<std::string>& sources) {
  double most = 0;
  for (const std::string& source : sources) {
    const SourceCounts c = countSource(source);
    const double widest = static_cast<double>(c.widestLine), labelBytes = static_cast<double>(c.labelBytes),
                 distinct = static_cast<double>(c.labels), definitions = static_cast<double>(c.definitions);
    most = std::max(most, 94 * widest + 23 * labelBytes + 124 * distinct + 8 * definitions);
  }
  return most / (1 << 20) + 16;
}

// A ratio between two sizes, scaled to one step of 4 x in source bytes, as
// the generators reach their sizes only roughly.
double per4x(double ratio, double fromBytes, double toBytes) {
  return std::pow(ratio, std::log(4.0) / std::log(toBytes / fromBytes));
}

bool sameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream one(a, std::ios::binary), two(b, std::ios::binary);
  std::vector<char> x(1 << 16), y(1 << 16);
  for (;;) {
    one.read(x.data(), static_cast<std::streamsize>(x.size()));
    two.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (one.gcount() != two.gcount() || !std::equal(x.begin(), x.begin() + one.gcount(), y.begin())) return false;
    if (one.gcount() == 0) return true;
  }
}

// The best of up to three rounds while they are short, one otherwise; in
// each round the other program, when there is one, runs first, its output
// kept aside to be compared with the program's.
void measure(Point& point, const fs::path& tree, double timeoutSeconds, const char* against) {
  const fs::path output = tree / "gmp2.s", aside = tree / "other-gmp2.s";
  for (int round = 0; round < 3; ++round) {
    if (against != nullptr) {
      fs::remove(output);
      ChildRun run = runProgram(against, tree, timeoutSeconds);
      if (round == 0 || run.seconds < point.other.seconds) point.other = run;
      point.other.peakKiB = std::max(point.other.peakKiB, run.peakKiB);
      if (run.completed()) fs::rename(output, aside);
    }
    fs::remove(output);
    ChildRun run = runProgram(KNIT_PROGRAM_PATH, tree, timeoutSeconds);
    if (round == 0 || run.seconds < point.run.seconds) point.run = run;
    point.run.peakKiB = std::max(point.run.peakKiB, run.peakKiB);
    if (round == 0 && against != nullptr && run.completed() && point.other.completed())
      point.sameOutput = sameBytes(output, aside);
    const bool slow = run.seconds > 1.0 || (against != nullptr && point.other.seconds > 1.0);
    if (!run.completed() || (against != nullptr && !point.other.completed()) || slow) break;
  }
}

}  // namespace

bool runFamilies(const fs::path& root, double timeoutSeconds, const std::vector<std::string>& names,
                 const char* against, std::vector<FamilySeries>* series) {
  int flagged = 0, overBound = 0, incomplete = 0, differing = 0, slower = 0;
  double worstMemory = 0;
  const char* worstFamily = "";
  std::printf("families: the whole program on each, killed after %.0f s; growth is per 4 x of source bytes\n"
              "(! over 6 x, a square shows as 16 x; ~ too short to judge)%s\n",
              timeoutSeconds, against != nullptr ? "; other: the program given with --against, x other its ratio" : "");
  for (const Family& family : families()) {
    if (!names.empty() && std::find(names.begin(), names.end(), family.name) == names.end()) continue;
    std::printf("\n%s: %s\n  %10s %6s %9s %9s %8s %9s %13s", family.name, family.shape, family.unit, "MiB",
                "seconds", "peak MiB", "time x", "memory x", "peak / source");
    if (against != nullptr) std::printf(" %9s %9s %8s", "other s", "other MiB", "x other");
    std::printf("\n");
    std::vector<Point> points;
    FamilySeries drawn{family.name, {}, {}};
    bool slow = false;
    // The other program stops at its first run that does not complete;
    // the program goes on.
    const char* other = against;
    for (std::size_t size = family.first; size <= family.cap; size *= 4) {
      if (size > 16 * family.first && points.back().run.seconds >= 0.25) break;
      const fs::path tree = root / (std::string(family.name) + "-" + std::to_string(size));
      std::vector<std::string> sources = familySources(family, size);
      writeTree(tree, sources);
      std::size_t largest = 0, bytes = 0;
      for (const std::string& source : sources) {
        largest = std::max(largest, source.size());
        bytes += source.size();
      }
      Point point{size, static_cast<double>(largest) / (1 << 20), static_cast<double>(bytes), memoryBoundMiB(sources),
                  {}, {}};
      // Freed before the fork: a child counts the pages it shares with this
      // process until its exec.
      std::vector<std::string>().swap(sources);
      measure(point, tree, timeoutSeconds, other);
      fs::remove_all(tree);
      std::printf("  %10zu %6.2f", size, point.sourceMiB);
      if (!point.run.completed()) {
        std::printf("  %s\n", point.run.timedOut ? "timeout" : "FAILED (status or memory limit)");
        slow = true;
        ++incomplete;
        std::fflush(stdout);
        break;  // a larger size would only take longer
      }
      const double peakMiB = static_cast<double>(point.run.peakKiB) / 1024;
      std::printf(" %9.3f %9.1f", point.run.seconds, peakMiB);
      if (!points.empty()) {
        const Point& before = points.back();
        const double time = per4x(point.run.seconds / before.run.seconds, before.sourceMiB, point.sourceMiB);
        const double memory =
            per4x(static_cast<double>(point.run.peakKiB) / static_cast<double>(before.run.peakKiB),
                  before.sourceMiB, point.sourceMiB);
        // Runs of a few hundredths of a second are mostly noise and start-up.
        const bool judged = before.run.seconds >= 0.05;
        std::printf(" %7.1f%s %9.1f", time, !judged ? "~" : time > 6 ? "!" : " ", memory);
        slow |= judged && time > 6;
      } else {
        std::printf(" %8s %9s", "", "");
      }
      const double ratio = peakMiB / point.sourceMiB;
      const bool over = peakMiB > point.boundMiB;
      std::printf(" %13.1f%s", ratio, over ? "!" : " ");
      if (other != nullptr && point.other.completed()) {
        const bool behind = point.run.seconds > point.other.seconds;
        std::printf(" %9.3f %9.1f %8.2f%s%s", point.other.seconds, static_cast<double>(point.other.peakKiB) / 1024,
                    point.run.seconds / point.other.seconds, behind ? "*" : "", point.sameOutput ? "" : "  OUTPUTS DIFFER");
        differing += !point.sameOutput;
        slower += behind;
      } else if (other != nullptr) {
        std::printf("  other: %s", point.other.timedOut ? "timeout" : "FAILED");
        other = nullptr;
      }
      std::printf("\n");
      overBound += over;
      if (point.sourceMiB >= 1 && ratio > worstMemory) {
        worstMemory = ratio;
        worstFamily = family.name;
      }
      std::fflush(stdout);
      points.push_back(point);
      drawn.bytes.push_back(point.bytes);
      drawn.seconds.push_back(point.run.seconds);
    }
    if (series != nullptr) series->push_back(drawn);
    if (slow) {
      std::printf("  MISSED: time grows faster than 6 x per 4 x, or ran out of time: a square or worse\n");
      ++flagged;
    }
  }
  std::printf("\nworst peak memory / source, sources of 1 MiB or more: %.1f (%s)\n", worstMemory, worstFamily);
  std::printf("runs over the memory bound of their sources (marked !): %d\n", overBound);
  std::printf("families over 6 x per 4 x or out of time: %d\n", flagged);
  if (against != nullptr) {
    std::printf("sizes where the two programs' outputs differ: %d\n", differing);
    std::printf("sizes where the program is slower than the other one: %d%s\n", slower,
                slower ? " (marked * after x other)" : "");
  }
  std::printf("runs that did not complete: %d\n", incomplete);
  return incomplete == 0 && differing == 0;
}

}  // namespace bench
