// A whole merge run in a child process of the test, in-process as the
// program entry runs it, so that a test can put its own system or its own
// allocator under it and still see the run end as the program's would.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>

#include "merge/knit_sources.h"
#include "support/files.h"
#include "support/spawn.h"
#include "textio/process/fatal_stop.h"
#include "textio/process/process_state.h"

namespace testing_support {

// What the child may do around the merge.  Each hook gets the write end of
// a pipe whose bytes the parent collects as ChildMerge::report.
struct ChildHooks {
  std::function<void(int report)> beforeStart;  // before the process state is set up
  std::function<void(int report)> afterStart;   // once it is, just before the merge
  std::function<void(int report)> afterMerge;   // only when the merge came back
};

struct ChildMerge {
  int status = notWaitable;  // as waitFor gives it
  std::string report;        // what the hooks wrote
  std::string out, err;      // the child's standard output and error
  std::string output;        // gmp2.s as the run left it
  bool outputExists = false;  // whether the run left one at all
};

inline ChildMerge mergeInChild(const fs::path& dir, const ChildHooks& hooks = {}) {
  TempDir logs;
  ChildMerge run;
  int report[2];
  if (::pipe(report) != 0) return run;
  const harness::ChildSetUp setUp{.dir = dir, .logs = logs.path(), .input = harness::nullInput};
  const pid_t pid = harness::startChild(setUp, [&] {
    ::close(report[0]);
    if (hooks.beforeStart) hooks.beforeStart(report[1]);
    textio::startProcess(merge::mergeDriver);
    if (hooks.afterStart) hooks.afterStart(report[1]);
    const auto paths = merge::inputPaths();
    merge::knitSources(paths, merge::OutputName);
    if (hooks.afterMerge) hooks.afterMerge(report[1]);
    textio::endOfRun();
  });
  ::close(report[1]);
  char chunk[256];
  for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) run.report.append(chunk, static_cast<std::size_t>(n));
  ::close(report[0]);
  run.status = waitFor(pid);
  run.out = readBytes(logs / "stdout");
  run.err = readBytes(logs / "stderr");
  run.output = readBytes(dir / "gmp2.s");
  run.outputExists = fs::exists(dir / "gmp2.s");
  return run;
}

}  // namespace testing_support
