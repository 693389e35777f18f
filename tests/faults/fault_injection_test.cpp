// Whole merges, each with one system call failed, or with a signal that
// ends the process sent at one call.
//
// A clean merge counts the file calls it makes through the seam (its
// memory, the seam's blocks too, is failed by the allocation tests); then,
// for every n, a merge in a child process fails its n-th call once.  A run may end
// with status 0 only when the call failed was a mere check and the output is
// the complete merge; every other run must end with one of the program's
// own messages and status -1, and leave gmp2.s byte for byte as it found
// it (or no gmp2.s, where there was none).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <optional>
#include <set>

#include "merge/knit_sources.h"
#include "harness/expected_merge.h"
#include "support/faulty_system.h"
#include "support/merge_child.h"
#include "textio/process/process_state.h"
#include "textio/system.h"

namespace {

using namespace testing_support;

struct FaultedRun {
  int status;
  long calls;
  std::optional<SystemCall> failed;
  bool failedOnDuplicate;  // the call failed was the close of the output's second handle
  std::string out, err, output;
  bool outputExists;
  std::optional<std::string> moved;  // moved.s, where there is one
  bool outputIsLink = false;         // gmp2.s is a symbolic link
};

// What a run of mergeWithFault meets.
struct Plan {
  long failAt = 0;             // the call to fail; 0: none
  int foreignBeforeWrite = 0;  // another process appends to gmp2.s before this write
  long signalAt = 0;           // the call before which `signal` is sent; 0: none
  int signal = 0;
  bool signalIgnored = false;  // ignored by the starter
  int replaceBeforeWrite = 0;  // another process replaces gmp2.s before this write
  bool replaceWithLink = false;  // by a link to the file it moved away
  std::optional<std::string> old;  // gmp2.s before the run; none: no gmp2.s
};

// A whole merge in a child process, as the program entry runs it.
FaultedRun mergeWithFault(const std::array<std::string, 7>& inputs, const Plan& plan) {
  TempDir dir;
  writeInputs(dir.path(), inputs);
  if (plan.old) writeBytes(dir / "gmp2.s", *plan.old);
  ChildMerge child = mergeInChild(dir.path(), {.beforeStart = [&](int report) {
                                    const rlimit noCore{0, 0};
                                    ::setrlimit(RLIMIT_CORE, &noCore);
                                    if (plan.signalIgnored) ::signal(plan.signal, SIG_IGN);
                                    static FaultySystem faulty(plan.failAt, report, plan.foreignBeforeWrite,
                                                               plan.signalAt, plan.signal, plan.replaceBeforeWrite,
                                                               plan.replaceWithLink);
                                    textio::installSystem(&faulty);
                                  }});
  FaultedRun run{child.status, 0, {}, false, child.out, child.err, child.output, child.outputExists, {}};
  if (fs::exists(dir / "moved.s")) run.moved = readBytes(dir / "moved.s");
  run.outputIsLink = fs::is_symlink(dir / "gmp2.s");
  if (auto space = child.report.find(' '); space != std::string::npos && space + 1 < child.report.size()) {
    run.calls = std::stol(child.report.substr(0, space));
    if (child.report[space + 1] != '-') run.failed = static_cast<SystemCall>(child.report[space + 1]);
    run.failedOnDuplicate = child.report.substr(space + 2) == "D";
  }
  return run;
}

std::set<std::string> programMessages() {
  std::set<std::string> messages = {"knitSources: can't open file gmp2.s", "knitSources: can't write file gmp2.s",
                                    "knitSources: seek failed"};
  for (std::size_t k = 0; k < 7; ++k) {
    messages.insert("knitSources: can't open file " + literalInputPath(k));
    messages.insert("knitSources: can't read file " + literalInputPath(k));
  }
  return messages;
}

const std::set<std::string> ioMessages = {"IO error: fopen: can't get eof\r\n", "IO error: fopen: can't seek to eof\r\n"};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The stop must name what failed.
bool fitsTheFault(const FaultedRun& run) {
  const std::string read = "knitSources: can't read file ", write = "knitSources: can't write file gmp2.s";
  if (!run.failed) return false;
  switch (*run.failed) {
    case SystemCall::openFile:
      return startsWith(run.out, "knitSources: can't open file ");
    case SystemCall::fileSize:  // at an input's open, or its check after the second pass
      return run.err == "IO error: fopen: can't get eof\r\n" || startsWith(run.out, read);
    case SystemCall::seekFile:  // the move to the end of the output, or a rewind
      return run.err == "IO error: fopen: can't seek to eof\r\n" || run.out == "knitSources: seek failed";
    case SystemCall::readFile:
      return startsWith(run.out, read);
    case SystemCall::writeFile:
      return run.out == write;
    case SystemCall::closeFile:  // an input's close, or the output's
      return !run.failedOnDuplicate && (startsWith(run.out, read) || run.out == write);
    case SystemCall::fileIdentity:  // the output's; an input's is only a check
    case SystemCall::duplicateFile:  // the output's second handle, for its undo
      return run.out == "knitSources: can't open file gmp2.s";
    case SystemCall::truncateFile:  // never failed: the undo runs in the stop
    case SystemCall::removeFile:
    case SystemCall::allocate:  // failed by the allocation tests
      break;
  }
  return false;
}

// gmp2.s as the run found it: `old`, or none.
void expectAsFound(const FaultedRun& run, const std::optional<std::string>& old) {
  if (old) {
    EXPECT_TRUE(run.outputExists && run.output == *old) << run.output.size() << " bytes, not the old " << old->size();
  } else {
    EXPECT_FALSE(run.outputExists) << "a gmp2.s of " << run.output.size() << " bytes was left";
  }
}

void failEveryCallOnce(const std::array<std::string, 7>& inputs, const std::optional<std::string>& old) {
  const std::string merged = old.value_or("") + expectedMerge(inputs);
  FaultedRun clean = mergeWithFault(inputs, {.old = old});
  ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
  ASSERT_EQ(clean.output, merged);
  ASSERT_GT(clean.calls, 20);

  const std::set<std::string> messages = programMessages();
  std::set<std::pair<SystemCall, bool>> callsFailed;  // and whether it was the close of the second handle
  for (long n = 1; n <= clean.calls; ++n) {
    FaultedRun run = mergeWithFault(inputs, {.failAt = n, .old = old});
    ASSERT_TRUE(run.failed) << "call " << n << " was not failed";
    SCOPED_TRACE("call " + std::to_string(n) + ", " + nameOf(*run.failed) + (run.failedOnDuplicate ? " of the second handle" : ""));
    callsFailed.insert({*run.failed, run.failedOnDuplicate});
    if (run.status == 0) {
      // Only a failed look at an input's identity may go unremarked: it is
      // the check that the output is not that input, which its open makes
      // again; and the close of the output's second handle, once the output
      // is complete.  Every other failed call ends the run.
      EXPECT_TRUE(run.failed == SystemCall::fileIdentity || run.failedOnDuplicate)
          << "a failed call went unremarked";
      EXPECT_EQ(run.output, merged) << "a run reported success with a wrong output";
      EXPECT_EQ(run.out + run.err, "");
      continue;
    }
    ASSERT_EQ(run.status, 255) << "the run must end with -1, not a crash";
    bool ownMessage = (messages.count(run.out) && run.err.empty()) || (run.out.empty() && ioMessages.count(run.err));
    EXPECT_TRUE(ownMessage) << "stdout [" << run.out << "] stderr [" << run.err << "]";
    EXPECT_TRUE(fitsTheFault(run)) << "stdout [" << run.out << "] stderr [" << run.err << "]";
    // Whatever had been written is cut off again, the created file removed.
    expectAsFound(run, old);
  }
  for (const SystemCall call : {SystemCall::openFile, SystemCall::fileSize, SystemCall::seekFile, SystemCall::readFile,
                                 SystemCall::writeFile, SystemCall::closeFile, SystemCall::fileIdentity,
                                 SystemCall::duplicateFile})
    EXPECT_TRUE(callsFailed.count({call, false})) << "never failed: " << nameOf(call);
  EXPECT_TRUE(callsFailed.count({SystemCall::closeFile, true})) << "never failed: the close of the second handle";
}

std::array<std::string, 7> sampleWithARewindSeek() {
  std::array<std::string, 7> inputs = sampleInputs();
  inputs[0] += std::string(5000, '#') + "\n";  // one source long enough to need a seek for its rewind
  return inputs;
}

TEST(FaultInjection, EveryCallOfAMergeOfTheSampleTreeFailedOnce) { failEveryCallOnce(sampleWithARewindSeek(), {}); }

std::array<std::string, 7> longSources() {
  std::array<std::string, 7> inputs = sampleInputs();
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::string body = inputs[k];
    for (int copy = 0; copy < 5; ++copy) inputs[k] += "# copy " + std::to_string(copy) + "\n" + body;
  }
  return inputs;
}

// Bytes another process appends mid-run are kept: each window lands at the
// end of the file as it is then, and the windows stay as they were.
TEST(ForeignAppend, BytesAppendedMidRunAreNotOverwritten) {
  const std::array<std::string, 7> inputs = longSources();
  const std::string merged = expectedMerge(inputs);
  ASSERT_GT(merged.size(), 3 * textio::blockSize);
  FaultedRun run = mergeWithFault(inputs, {.foreignBeforeWrite = 2});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.output == merged.substr(0, textio::blockSize) + FaultySystem::foreignLine +
                                merged.substr(textio::blockSize))
      << run.output.size() << " bytes";
}

// A stop after another process appended: the file's end is not where this
// run left it, so nothing is cut and nothing removed: the file holds this
// run's first window, the line appended, and the windows after it.
TEST(ForeignAppend, AStopAfterBytesWereAppendedMidRunLeavesTheFileAsItIs) {
  const std::array<std::string, 7> inputs = longSources();
  const std::string merged = expectedMerge(inputs);
  const std::string foreign = FaultySystem::foreignLine;
  for (const std::optional<std::string>& old : {std::optional<std::string>{}, std::optional<std::string>{"old\n"}}) {
    SCOPED_TRACE(old ? "an old gmp2.s" : "no gmp2.s before");
    const FaultedRun clean = mergeWithFault(inputs, {.foreignBeforeWrite = 2, .old = old});
    ASSERT_EQ(clean.status, 0);
    int leftAsItWas = 0;
    for (long n = 1; n <= clean.calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      const FaultedRun run = mergeWithFault(inputs, {.failAt = n, .foreignBeforeWrite = 2, .old = old});
      if (run.status == 0) continue;
      ASSERT_EQ(run.status, 255);
      if (run.output.find(foreign) == std::string::npos) {
        expectAsFound(run, old);  // stopped before the other process appended
        continue;
      }
      ++leftAsItWas;
      const std::size_t firstWindow = textio::blockSize - old.value_or("").size();
      const std::string start = old.value_or("") + merged.substr(0, firstWindow) + foreign;
      ASSERT_GE(run.output.size(), start.size());
      EXPECT_EQ(run.output.substr(0, start.size()), start);
      EXPECT_EQ(run.output.substr(start.size()), merged.substr(firstWindow, run.output.size() - start.size()));
    }
    EXPECT_GT(leftAsItWas, 10);
  }
}

// A gmp2.s that the run created, moved away mid-run and replaced by
// another process's: the stop removes only the file it holds, which it
// cuts to nothing, and leaves the other one alone.
TEST(ForeignAppend, OnlyTheGmp2sThisRunCreatedIsRemoved) {
  const std::array<std::string, 7> inputs = longSources();
  const FaultedRun clean = mergeWithFault(inputs, {.replaceBeforeWrite = 2});
  ASSERT_EQ(clean.status, 0);
  int replaced = 0;
  for (long n = 1; n <= clean.calls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    const FaultedRun run = mergeWithFault(inputs, {.failAt = n, .replaceBeforeWrite = 2});
    if (run.status == 0 || !run.moved) continue;
    ++replaced;
    EXPECT_EQ(run.output, FaultySystem::theirs);
    EXPECT_EQ(*run.moved, "");
  }
  EXPECT_GT(replaced, 10);
}

// The same with a link to the moved file put in its place, and a signal
// that ends the process sent at each call: the name leads to the file the
// run holds, but through a link that is not the run's.  The stop cuts the
// file to nothing and leaves the link, and the file, where they are.
TEST(ForeignAppend, ALinkPutInTheOutputsPlaceIsNotRemoved) {
  const std::array<std::string, 7> inputs = longSources();
  const Plan linking{.replaceBeforeWrite = 2, .replaceWithLink = true};
  const FaultedRun clean = mergeWithFault(inputs, linking);
  ASSERT_EQ(clean.status, 0);
  ASSERT_TRUE(clean.outputIsLink && clean.moved);
  int linked = 0;
  for (long n = 1; n < clean.calls; ++n) {
    SCOPED_TRACE("signal at call " + std::to_string(n));
    Plan plan = linking;
    plan.signalAt = n;
    plan.signal = SIGTERM;
    const FaultedRun run = mergeWithFault(inputs, plan);
    EXPECT_EQ(run.status, signalled(SIGTERM));
    if (!run.moved) continue;  // ended before the other process came
    ++linked;
    EXPECT_TRUE(run.outputIsLink) << "the link was removed";
    EXPECT_EQ(*run.moved, "");
  }
  EXPECT_GT(linked, 10);
}

TEST(FaultInjection, EveryCallOfAMergeOfLongSourcesFailedOnce) { failEveryCallOnce(longSources(), "old\n"); }

// A signal that would end the process, sent at each call of a merge in
// turn: the process ends by it as it would have, saying nothing, and
// gmp2.s is as the run found it, whether it was there or not, until the
// output is complete.  Sent at a write, it comes once the bytes are in the
// file, before the text layer has their count, which the undo needs: it
// waits for it.
TEST(EndingSignal, SentAtEachCallOfAMergeTheOutputIsAsItWasFound) {
  const std::array<std::string, 7> inputs = sampleWithARewindSeek();
  for (const std::optional<std::string>& old : {std::optional<std::string>{}, std::optional<std::string>{"old\n"}}) {
    SCOPED_TRACE(old ? "an old gmp2.s" : "no gmp2.s before");
    const FaultedRun clean = mergeWithFault(inputs, {.old = old});
    ASSERT_EQ(clean.status, 0);
    for (long n = 1; n <= clean.calls; ++n) {
      SCOPED_TRACE("signal at call " + std::to_string(n));
      const FaultedRun run = mergeWithFault(inputs, {.signalAt = n, .signal = SIGTERM, .old = old});
      EXPECT_EQ(run.status, signalled(SIGTERM));
      EXPECT_EQ(run.out + run.err, "");
      if (n == clean.calls) {
        // The last call closes the output's second handle: the output is
        // complete by then, and stays.
        EXPECT_TRUE(run.output == old.value_or("") + expectedMerge(inputs));
      } else {
        expectAsFound(run, old);
      }
    }
  }
}

// Every signal that ends the process by default, sent once the merge has
// written windows: each ends it as it would have, and gmp2.s is as found.
// One ignored by the starter stays ignored: the merge completes.
TEST(EndingSignal, EverySignalThatWouldEndTheProcessUndoesTheOutput) {
  const std::array<std::string, 7> inputs = longSources();
  const std::string merged = "old\n" + expectedMerge(inputs);
  const FaultedRun clean = mergeWithFault(inputs, {.old = "old\n"});
  ASSERT_EQ(clean.status, 0);
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT,  SIGILL,   SIGTRAP,  SIGABRT,  SIGBUS,   SIGFPE,
                              SIGUSR1, SIGSEGV,   SIGUSR2,  SIGALRM,  SIGTERM,  SIGXCPU,  SIGVTALRM, SIGPROF,
                              SIGIO,   SIGSYS,    SIGRTMIN, SIGRTMAX};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
  for (int signal : signals) {
    SCOPED_TRACE(::strsignal(signal));
    const FaultedRun run = mergeWithFault(inputs, {.signalAt = clean.calls * 2 / 3, .signal = signal, .old = "old\n"});
    EXPECT_EQ(run.status, signalled(signal));
    expectAsFound(run, "old\n");
    const FaultedRun ignored =
        mergeWithFault(inputs, {.signalAt = clean.calls * 2 / 3, .signal = signal, .signalIgnored = true, .old = "old\n"});
    EXPECT_EQ(ignored.status, 0);
    EXPECT_TRUE(ignored.output == merged);
  }
}

}  // namespace
