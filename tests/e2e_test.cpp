// The program as its users run it, in a temporary directory.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <thread>

#include "merge/rename_reference.h"
#include "process_support.h"

namespace {

using namespace testing_support;

std::string expectedMerge(const std::array<std::string, 7>& inputs) {
  return expectedMergeWith(inputs, [](const std::string& line, const std::vector<std::string>& labels, long long n) {
    return merge::reference::rewriteLine(line, merge::reference::numberLabels(labels, n));
  });
}

std::string cantOpen(const std::string& name) { return "knitSources: can't open file " + name; }

class EndToEnd : public ::testing::Test {
 protected:
  std::string output() { return readBytes(dir / "gmp2.s"); }
  TempDir dir;
};

TEST_F(EndToEnd, AFreshRunWritesTheMergeAndSaysNothing) {
  writeInputs(dir.path(), sampleInputs());
  RunResult run = runIn(dir.path(), {.input = "abc"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(output(), expectedMerge(sampleInputs()));
  EXPECT_NE(output().find("LdoneR0:\tsbbl"), std::string::npos);
  EXPECT_NE(output().find("LoopR1:"), std::string::npos);
}

// Runs the program with standard input on a file of `bytes`, shared with
// this process, and reports the status and how far the program read it.
std::pair<int, off_t> statusAndInputRead(const fs::path& dir, const std::string& bytes) {
  TempDir logs;
  writeBytes(logs / "stdin", bytes);
  int in = ::open((logs / "stdin").c_str(), O_RDONLY);
  int status = waitFor(spawn(dir, logs.path(), in, {}));
  off_t offset = ::lseek(in, 0, SEEK_CUR);
  ::close(in);
  return {status, offset};
}

TEST_F(EndToEnd, ACompleteRunReadsNoStandardInput) {
  writeInputs(dir.path(), sampleInputs());
  EXPECT_EQ(statusAndInputRead(dir.path(), "abc"), std::make_pair(0, off_t{0}));
}

TEST_F(EndToEnd, EachRunAppendsAndOldBytesAreKept) {
  writeInputs(dir.path(), sampleInputs());
  const std::string old(100, '#');
  writeBytes(dir / "gmp2.s", old);
  ASSERT_EQ(runIn(dir.path()).status, 0);
  ASSERT_EQ(runIn(dir.path()).status, 0);
  const std::string merged = expectedMerge(sampleInputs());
  EXPECT_EQ(output(), old + merged + merged);
}

TEST_F(EndToEnd, LineEndsAndFileSeams) {
  std::array<std::string, 7> inputs = {
      "L1:\r\n\tjmp L1\r\n",          // CR LF
      "L1:\n\tjmp L1\n",              // LF
      "",                              // empty
      "L2:\tret\n\tjmp L2 L1",         // no final newline: runs into the next file
      "Lx: lone\rCR\n",
      "\tnop\n",
      "L1:",
  };
  writeInputs(dir.path(), inputs);
  RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(output(),
            "L1R0:\r\n\tjmp L1R0\r\n"
            "L1R1:\r\n\tjmp L1R1\r\n"
            "L2R2:\tret\r\n\tjmp L2R2 L1LxR3: lone\rCR\r\n"
            "\tnop\r\n"
            "L1R4:");
  EXPECT_EQ(output(), expectedMerge(inputs));
}

// A source of `bytes` bytes on disk: 10-byte lines that define nothing.
std::string filler(std::size_t bytes) {
  std::string text;
  while (text.size() + 10 <= bytes) text += "\tnop # ..\n";
  text.append(bytes - text.size(), '.');
  return text;
}

TEST_F(EndToEnd, AMissingInputStopsWithOnlyCompletedTransfersWritten) {
  std::array<std::string, 7> inputs = sampleInputs();
  inputs[0] = filler(6000);
  inputs[1] = filler(3000);
  writeInputs(dir.path(), inputs);
  fs::remove(inputPath(dir.path(), 2));
  RunResult run = runIn(dir.path(), {.input = "k"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, cantOpen(literalInputPath(2)));
  EXPECT_EQ(run.err, "");
  // 9000 bytes were handed over as 9900 with CR LF; two windows filled.
  std::string merged = expectedMerge(inputs);
  EXPECT_EQ(output(), merged.substr(0, 8192));
}

TEST_F(EndToEnd, AnOutputThatCannotBeOpenedStops) {
  writeInputs(dir.path(), sampleInputs());
  fs::create_directory(dir / "gmp2.s");
  RunResult run = runIn(dir.path());
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, cantOpen("gmp2.s"));
}

TEST_F(EndToEnd, AFailedRunWaitsForOneKey) {
  Interactive program(dir.path());  // no inputs at all
  ASSERT_TRUE(program.waitForMessage());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(program.running()) << "the stop must wait for a key";
  program.pressKey();
  RunResult run = program.finish();
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, cantOpen(literalInputPath(0)));
}

TEST_F(EndToEnd, TheKeyWaitConsumesOneByteAndEndOfInputReturns) {
  EXPECT_EQ(statusAndInputRead(dir.path(), "xyz"), std::make_pair(255, off_t{1}));
  EXPECT_EQ(runIn(dir.path(), {.input = ""}).status, 255);
  EXPECT_EQ(runIn(dir.path(), {.closeStandardInput = true}).status, 255);
}

TEST_F(EndToEnd, AFileHeldByAnotherRunCannotBeOpened) {
  std::array<std::string, 7> inputs = sampleInputs();
  writeInputs(dir.path(), inputs);
  fs::remove(inputPath(dir.path(), 3));
  // The first run stops at the fourth input and holds gmp2.s while it waits.
  Interactive first(dir.path());
  ASSERT_TRUE(first.waitForMessage());
  RunResult second = runIn(dir.path());
  EXPECT_EQ(second.status, 255);
  EXPECT_EQ(second.out, cantOpen("gmp2.s"));
  first.pressKey();
  EXPECT_EQ(first.finish().out, cantOpen(literalInputPath(3)));
}

// --- Only where the program runs natively -------------------------------

class NativeEndToEnd : public EndToEnd {
 protected:
  void SetUp() override {
    if (runsWindowsBuild()) GTEST_SKIP() << "POSIX file system and terminal behaviour";
  }
  void runOnTerminal(bool closedOutput);
};

TEST_F(NativeEndToEnd, FilesLockedByAnotherOpenerAreRefused) {
  writeInputs(dir.path(), sampleInputs());
  for (const auto& [path, name] : {std::pair{dir / "gmp2.s", std::string("gmp2.s")},
                                   std::pair{inputPath(dir.path(), 4), literalInputPath(4)}}) {
    int held = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    RunResult run = runIn(dir.path());
    ::close(held);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, cantOpen(name));
  }
}

TEST_F(NativeEndToEnd, CreatesTheOutputWithTheUmaskApplied) {
  writeInputs(dir.path(), sampleInputs());
  mode_t old = ::umask(027);
  RunResult run = runIn(dir.path());
  ::umask(old);
  ASSERT_EQ(run.status, 0);
  struct stat st;
  ASSERT_EQ(::stat((dir / "gmp2.s").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(NativeEndToEnd, AMissingStandardStreamGetsNoFileOfOurs) {
  // With standard output closed at start, the message has nowhere to go,
  // and gmp2.s must not take the stream's place.
  writeInputs(dir.path(), sampleInputs());
  fs::remove(inputPath(dir.path(), 1));
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(1);
    ::close(2);
    ::setsid();
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    execProgram();
  }
  EXPECT_EQ(waitFor(pid), 255);
  EXPECT_EQ(output().find("knitSources"), std::string::npos);
  EXPECT_EQ(output(), "");  // nothing filled a window
}

// On a terminal: the message, then the title sequence, then a key read
// without line input or echo, after which the terminal is as it was.  A
// standard output that is not open at start gets the terminal.
TEST_F(NativeEndToEnd, OnATerminalTheTitleIsShownAndOneKeyIsReadRaw) {
  for (bool closedOutput : {false, true}) {
    SCOPED_TRACE(closedOutput ? "standard output closed at start" : "all streams on the terminal");
    runOnTerminal(closedOutput);
  }
}

void NativeEndToEnd::runOnTerminal(bool closedOutput) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int tty = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    if (tty < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(120);
    for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
    if (closedOutput) ::close(1);
    execProgram();
  }
  const std::string title = "\033]0;press any key to exit\007";
  std::string shown;
  for (int tries = 0; tries < 500 && shown.find(title) == std::string::npos; ++tries) {
    char chunk[256];
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) {
      ssize_t n = ::read(master, chunk, sizeof chunk);
      if (n > 0) shown.append(chunk, static_cast<std::size_t>(n));
    }
  }
  EXPECT_EQ(shown, cantOpen(literalInputPath(0)) + title);
  termios during{};
  for (int tries = 0; tries < 200; ++tries) {  // the wait sets the mode after the title
    ASSERT_EQ(::tcgetattr(master, &during), 0);
    if (!(during.c_lflag & ICANON)) break;
    ::usleep(10000);
  }
  EXPECT_FALSE(during.c_lflag & ICANON);
  EXPECT_FALSE(during.c_lflag & ECHO);
  ASSERT_EQ(::write(master, "k", 1), 1);  // one key, no Enter
  int raw = 0;
  pid_t done = 0;
  for (int tries = 0; tries < 500 && done == 0; ++tries) {
    done = ::waitpid(pid, &raw, WNOHANG);
    if (done == 0) ::usleep(10000);
  }
  if (done == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &raw, 0);
  ASSERT_NE(done, 0) << "one key must end the wait";
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 255);
  termios after{};
  ASSERT_EQ(::tcgetattr(master, &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
  ::close(master);
}

}  // namespace
