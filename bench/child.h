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
// `timeoutSeconds`.
ChildRun runChild(const char* program, const std::filesystem::path& dir, double timeoutSeconds);

}  // namespace bench
