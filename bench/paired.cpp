/*
 * Times programs as child processes and reduces the times to medians and ranges. runPaired plays
 * the rounds: timedRun clears gmp2.s, starts a program through runProgram and hands back its
 * seconds, with a negative figure as the sign of failure. Ratios are taken inside each round, and
 * spread condenses the lists after the last one.
 */
#include "paired.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace fs = std::filesystem;

namespace bench {

ChildRun runProgram(const char* program, const fs::path& dir, double timeoutSeconds, int cpu) {
  // A runaway is stopped at 4 GiB rather than crowding the machine.
  harness::ChildSetUp setUp;
  setUp.dir = dir;
  setUp.input = harness::nullInput;
  setUp.endsWithParent = true;
  setUp.addressSpaceLimit = rlim_t{4} << 30;
  setUp.cpu = cpu;
  return harness::runChild(setUp, [program] { harness::execute({program}); }, timeoutSeconds);
}

Spread spread(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  // With an even count the two middle values are averaged: 1, 2, 3, 4 has middle 2 and gives (2 +
  // 3) / 2 = 2.5.
  const std::size_t middle = values.size() / 2;
  s.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  s.low = values.front();
  s.high = values.back();
  return s;
}

namespace {

// One run from an absent gmp2.s: its seconds, or a negative figure when it
// failed or ran out of time.
double timedRun(const char* program, const fs::path& tree, const PairedPlan& plan) {
  std::error_code ignored;
  fs::remove(tree / "gmp2.s", ignored);
  const ChildRun run = runProgram(program, tree, plan.timeout, plan.cpu);
  if (!run.completed()) {
    std::printf("(%s %s)\n", program, run.timedOut ? "ran out of time" : "failed");
    return -1;
  }
  return run.seconds;
}

}  // namespace

PairedRuns runPaired(const fs::path& tree, const char* program, const char* floor, const char* other,
                     const PairedPlan& plan) {
  PairedRuns runs;
  runs.completed = true;
  runs.otherCompleted = other != nullptr;
  std::vector<double> toFloor, toOther;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < plan.maxRounds; ++round) {
    // The budget is checked only between rounds, so a round once begun runs to its end, and the
    // first minRounds ignore it.
    if (round >= plan.minRounds &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > plan.budget)
      break;
    // The order turns each round, so that neither command always follows
    // the other's output being written back.
    double p = 0, f = 0, o = 0;
    const bool floorFirst = round % 2 == 0;
    if (floorFirst) f = timedRun(floor, tree, plan);
    p = timedRun(program, tree, plan);
    if (!floorFirst) f = timedRun(floor, tree, plan);
    // After one failure the other build isn't started again, but its earlier rounds are kept, so
    // its lists can be shorter than the program's.
    if (runs.otherCompleted) {
      o = timedRun(other, tree, plan);
      if (o < 0) runs.otherCompleted = false;
    }
    if (p < 0 || f < 0) {
      runs.completed = false;
      break;
    }
    runs.program.push_back(p);
    runs.floor.push_back(f);
    // Slowness that hits a whole round cancels out: 2 s over 1 s and 4 s over 2 s both give 2.
    toFloor.push_back(p / f);
    if (runs.otherCompleted) {
      runs.other.push_back(o);
      toOther.push_back(p / o);
    }
  }
  std::error_code ignored;
  fs::remove(tree / "gmp2.s", ignored);
  runs.programSeconds = spread(runs.program);
  runs.floorSeconds = spread(runs.floor);
  runs.otherSeconds = spread(runs.other);
  runs.toFloor = spread(toFloor);
  runs.toOther = spread(toOther);
  return runs;
}

}  // namespace bench
