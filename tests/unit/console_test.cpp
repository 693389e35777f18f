// Fatal stops and the end of a run, on the fake system: which bytes reach
// which stream, the console, the title and the exit status.
#include "merge/knit_sources.h"
#include "textio/process/console.h"
#include "textio/process/fatal_stop.h"
#include "textio/process/process_state.h"

#include <gtest/gtest.h>

#include <new>

#include "support/fake_system.h"

namespace {

using testing_support::ScopedFake;
using namespace textio;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { startProcess(merge::mergeDriver); }
  ScopedFake scope;
};

using ConsoleDeathTest = ConsoleTest;

// The fake reports "[stdout]...[stderr]...[title]..." as the process ends.
struct StopCase {
  const char* what;
  void (*stop)();
  const char* report;
};

TEST_F(ConsoleDeathTest, EveryStopWritesItsBytesWaitsAndEndsWithMinusOne) {
  const std::vector<StopCase> cases = {
      {"fatal adds nothing", [] { fatal("knitSources: seek failed"); },
       "\\[stdout\\]knitSources: seek failed\\[stderr\\]\\[title\\]press any key to exit"},
      {"fatal turns LF into CR LF, keeps CR", [] { fatal("a\nb\r\nc\n"); },
       "\\[stdout\\]a\r\nb\r\r\nc\r\n\\[stderr\\]\\[title\\]press any key to exit"},
      {"an empty message still stops", [] { fatal(""); },
       "\\[stdout\\]\\[stderr\\]\\[title\\]press any key to exit"},
      {"ioFatal frames its message", [] { ioFatal("fopen: out of memory"); },
       "\\[stdout\\]\\[stderr\\]IO error: fopen: out of memory\r\n\\[title\\]press any key to exit"},
  };
  for (const StopCase& c : cases) EXPECT_EXIT(c.stop(), ::testing::ExitedWithCode(255), c.report) << c.what;
}

// Running out of memory is a stop in the form of the layer whose operation
// was in progress: the innermost one, and the enclosing one again once an
// inner step has completed.
TEST_F(ConsoleDeathTest, RunningOutOfMemoryNamesTheOperationInProgress) {
  static constexpr Operation collecting{false, "knitSources: collectLabels: out of memory"};
  static constexpr Operation reading{true, "readLine: out of memory"};
  const std::vector<StopCase> cases = {
      {"nothing named: the merge driver", [] { std::get_new_handler()(); },
       "\\[stdout\\]knitSources: out of memory\\[stderr\\]\\[title\\]press any key to exit"},
      {"the text layer inside a merge step",
       [] {
         InOperation step(collecting);
         InOperation inner(reading);
         std::get_new_handler()();
       },
       "\\[stdout\\]\\[stderr\\]IO error: readLine: out of memory\r\n\\[title\\]press any key to exit"},
      {"the merge step again after the inner one",
       [] {
         InOperation step(collecting);
         { InOperation inner(reading); }
         std::get_new_handler()();
       },
       "\\[stdout\\]knitSources: collectLabels: out of memory\\[stderr\\]\\[title\\]press any key to exit"},
  };
  for (const StopCase& c : cases) EXPECT_EXIT(c.stop(), ::testing::ExitedWithCode(255), c.report) << c.what;
}

// The key wait ends after the title, as the last step before the exit.
TEST_F(ConsoleDeathTest, TheKeyWaitEndsBeforeTheExit) {
  EXPECT_EXIT(fatal("x"), ::testing::ExitedWithCode(255), "\\[title\\]press any key to exit\\[wait ended\\]$");
}

TEST_F(ConsoleDeathTest, ACompleteRunSaysNothingAndEndsWithZero) {
  EXPECT_EXIT(endOfRun(), ::testing::ExitedWithCode(0), "\\[stdout\\]\\[stderr\\]\\[title\\]$");
}

TEST_F(ConsoleTest, TheConsoleIsMadeOnceAndFetchesOnlyMissingHandles) {
  auto& fake = scope.fake;
  EXPECT_EQ(processState().standardOutput, noHandle);  // a windowed start: nothing attached
  ensureConsole();
  ensureConsole();
  EXPECT_EQ(fake.allocConsoleCalls, 1);
  EXPECT_TRUE(processState().consoleReady);
  EXPECT_EQ(processState().standardOutput, testing_support::FakeSystem::stdoutHandle);
  writeConsole(processState().standardOutput, "y\n");
  EXPECT_EQ(fake.consoleOut, "y\r\n");
  EXPECT_EQ(fake.allocConsoleCalls, 1);
}

// An answer goes to standard output as it is, through the starter's
// console when there is no standard output; it makes no console, sets no
// title and leaves the run a complete one.
TEST_F(ConsoleTest, AnAnswerGoesToTheStartersConsoleUnchanged) {
  auto& fake = scope.fake;
  writeAnswer("line\r\nnext\n");
  EXPECT_EQ(fake.consoleOut, "");  // started from Explorer: nowhere to go
  EXPECT_EQ(fake.attachParentCalls, 1);

  fake.startedFromConsole = true;
  writeAnswer("line\r\nnext\n");
  EXPECT_EQ(fake.consoleOut, "line\r\nnext\n");
  EXPECT_EQ(fake.attachParentCalls, 2);
  writeAnswer("more");  // attached once is enough
  EXPECT_EQ(fake.attachParentCalls, 2);
  EXPECT_EQ(fake.consoleOut, "line\r\nnext\nmore");
  EXPECT_EQ(fake.allocConsoleCalls, 0);
  EXPECT_TRUE(fake.titles.empty());
  EXPECT_FALSE(processState().runFailed);
}

}  // namespace
