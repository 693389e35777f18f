// Paired runs: the program and the design floor (and another build, when
// there is one) take turns on one pinned processor, so that a busy spell
// of the machine touches both runs of a pair; each figure is the median of
// the pairs' ratios, with their range.
#pragma once

#include <filesystem>
#include <vector>

#include "harness/child.h"

namespace bench {

using harness::ChildRun;

// One run of `program`, as the benchmark runs every program: without
// arguments in `dir`, standard input from /dev/null, at most 4 GiB of
// address space, killed after `timeoutSeconds` or when the benchmark ends;
// with `cpu` at 0 or more on that processor only, so that runs taken in
// turns share one core's caches and load.
ChildRun runProgram(const char* program, const std::filesystem::path& dir, double timeoutSeconds, int cpu = -1);

struct Spread {
  double median = 0, low = 0, high = 0;
};

// The median and the range of `values`, none of them when it is empty.
Spread spread(std::vector<double> values);

struct PairedRuns {
  std::vector<double> program, floor, other;  // seconds, a round each
  Spread programSeconds, floorSeconds, otherSeconds;
  Spread toFloor;  // the program's time over the floor's, pair by pair
  Spread toOther;  // the program's time over the other build's
  bool completed = false;       // every run of the program and the floor
  bool otherCompleted = false;  // every run of the other build
};

struct PairedPlan {
  int cpu = -1;          // the processor all runs are pinned to (-1: none)
  int minRounds = 9;     // rounds always run
  int maxRounds = 21;    // rounds run while the time below lasts
  double budget = 60;    // seconds of rounds after which no more are started
  double timeout = 600;  // each run is killed after this
};

// Runs `program` and `floor`, and `other` when not null, from an absent
// gmp2.s in `tree`, in rounds whose order turns each time.  Stops at the
// first failed run of the program or the floor.
PairedRuns runPaired(const std::filesystem::path& tree, const char* program, const char* floor, const char* other,
                     const PairedPlan& plan);

}  // namespace bench
