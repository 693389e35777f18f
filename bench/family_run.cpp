#include "family_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "child.h"
#include "families.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

struct Point {
  std::size_t size;
  double sourceMiB;  // the family's source, the largest of the seven
  ChildRun run;
};

// A ratio between two sizes, scaled to one step of 4 x in source bytes, as
// the generators reach their sizes only roughly.
double per4x(double ratio, double fromBytes, double toBytes) {
  return std::pow(ratio, std::log(4.0) / std::log(toBytes / fromBytes));
}

// The best of up to three runs while they are short; one run otherwise.
ChildRun measure(const fs::path& tree, double timeoutSeconds) {
  ChildRun best;
  for (int round = 0; round < 3; ++round) {
    fs::remove(tree / "gmp2.s");
    ChildRun run = runChild(KNIT_PROGRAM_PATH, tree, timeoutSeconds);
    if (round == 0 || run.seconds < best.seconds) best = run;
    best.peakKiB = std::max(best.peakKiB, run.peakKiB);
    if (run.timedOut || run.failed || run.seconds > 1.0) break;
  }
  return best;
}

}  // namespace

int runFamilies(const fs::path& root, double timeoutSeconds, const std::vector<std::string>& names) {
  int flagged = 0;
  double worstMemory = 0;
  const char* worstFamily = "";
  int overAim = 0;
  std::printf("families: the whole program on each, killed after %.0f s; growth is per 4 x of source bytes\n"
              "(! over 6 x, a square shows as 16 x; ~ too short to judge)\n",
              timeoutSeconds);
  for (const Family& family : families()) {
    if (!names.empty() && std::find(names.begin(), names.end(), family.name) == names.end()) continue;
    std::printf("\n%s: %s\n  %10s %6s %9s %9s %8s %9s %13s\n", family.name, family.shape, family.unit, "MiB",
                "seconds", "peak MiB", "time x", "memory x", "peak / source");
    std::vector<Point> points;
    bool slow = false;
    for (std::size_t size = family.first; size <= family.cap; size *= 4) {
      if (size > 16 * family.first && points.back().run.seconds >= 0.25) break;
      const fs::path tree = root / (std::string(family.name) + "-" + std::to_string(size));
      std::vector<std::string> sources = familySources(family, size);
      writeTree(tree, sources);
      std::size_t largest = 0;
      for (const std::string& source : sources) largest = std::max(largest, source.size());
      const double sourceMiB = static_cast<double>(largest) / (1 << 20);
      // Freed before the fork: a child counts the pages it shares with this
      // process until its exec.
      std::vector<std::string>().swap(sources);
      Point point{size, sourceMiB, measure(tree, timeoutSeconds)};
      fs::remove_all(tree);
      std::printf("  %10zu %6.2f", size, point.sourceMiB);
      if (point.run.timedOut || point.run.failed) {
        std::printf("  %s\n", point.run.timedOut ? "timeout" : "FAILED (status or memory limit)");
        slow = true;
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
      std::printf(" %13.1f%s\n", ratio, peakMiB > 4 * point.sourceMiB + 16 ? " (over 4 x + 16 MiB)" : "");
      overAim += peakMiB > 4 * point.sourceMiB + 16;
      if (point.sourceMiB >= 1 && ratio > worstMemory) {
        worstMemory = ratio;
        worstFamily = family.name;
      }
      std::fflush(stdout);
      points.push_back(point);
    }
    if (slow) {
      std::printf("  time grows faster than 6 x per 4 x, or ran out of time: a square or worse\n");
      ++flagged;
    }
  }
  std::printf("\nworst peak memory / source, sources of 1 MiB or more: %.1f (%s)\n", worstMemory, worstFamily);
  std::printf("runs over 4 x the source + 16 MiB: %d\n", overAim);
  std::printf("families over 6 x per 4 x or out of time: %d\n", flagged);
  return flagged;
}

}  // namespace bench
