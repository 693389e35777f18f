// Runs a program in a child process in a given directory, bounded in time,
// and measures it.
#pragma once

#include <filesystem>

namespace bench {

struct ChildRun {
  double seconds = 0;  // from the fork to the end of the child
  long peakKiB = 0;    // the child's own peak resident memory
  bool timedOut = false;
  bool failed = false;  // killed by a signal or a status other than 0
};

// Runs `program` without arguments in `dir`, standard input from
// /dev/null, at most 4 GiB of address space, and kills it after
// `timeoutSeconds`.  With `cpu` at 0 or more the child runs on that
// processor only, so that runs taken in turns share one core's caches and
// load.
ChildRun runChild(const char* program, const std::filesystem::path& dir, double timeoutSeconds, int cpu = -1);

// The processor the paired runs are pinned to when none is chosen: of
// those this process may run on, the one most idle over half a second.
int defaultCpu();

// Whether this process may run on `cpu`.
bool cpuAllowed(int cpu);

}  // namespace bench
