// The program as its users run it, in a temporary directory.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <thread>

#include "harness/expected_merge.h"
#include "support/spawn.h"
#include "support/terminal.h"

namespace {

using namespace testing_support;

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

// 9000 bytes were handed over as 9900 with CR LF and two windows filled
// before the stop: they are cut off again, and a gmp2.s that the run
// created is removed.  The same stop with no source at all, before any
// write.
TEST_F(EndToEnd, AMissingInputStopsAndLeavesGmp2sAsItWasFound) {
  std::array<std::string, 7> inputs = sampleInputs();
  inputs[0] = filler(6000);
  inputs[1] = filler(3000);
  for (const bool noSources : {false, true}) {
    for (const char* old : {"", "old\n", "no gmp2.s"}) {
      SCOPED_TRACE(std::string(noSources ? "no sources, " : "") + old);
      fs::remove_all(dir / "gmp-2.0.2");
      fs::remove(dir / "gmp2.s");
      if (!noSources) {
        writeInputs(dir.path(), inputs);
        fs::remove(inputPath(dir.path(), 2));
      }
      const bool hadOne = std::string(old) != "no gmp2.s";
      if (hadOne) writeBytes(dir / "gmp2.s", old);
      RunResult run = runIn(dir.path(), {.input = "k"});
      EXPECT_EQ(run.status, 255);
      EXPECT_EQ(run.out, cantOpen(literalInputPath(noSources ? 0 : 2)));
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(fs::exists(dir / "gmp2.s"), hadOne);
      if (hadOne) {
        EXPECT_EQ(output(), old);
      }
    }
  }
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
  writeBytes(dir / "gmp2.s", "old\n");  // not made by the first run, so kept
  // The first run stops at the fourth input and holds gmp2.s while it waits.
  Interactive first(dir.path());
  ASSERT_TRUE(first.waitForMessage());
  RunResult second = runIn(dir.path());
  EXPECT_EQ(second.status, 255);
  EXPECT_EQ(second.out, cantOpen("gmp2.s"));
  first.pressKey();
  EXPECT_EQ(first.finish().out, cantOpen(literalInputPath(3)));
}

// An output that is one of the inputs under another name is refused
// before a byte is written into it, whichever input it is.
TEST_F(EndToEnd, AnOutputLinkedToAnInputIsRefusedBeforeAnyWrite) {
  std::array<std::string, 7> inputs = sampleInputs();
  inputs[0] += std::string(9000, '#') + "\n";  // enough to fill windows before any later input
  struct Link {
    const char* what;
    void (*make)(const fs::path& target, const fs::path& link);
  };
  const std::vector<Link> links = {
      {"symbolic link", [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }},
      {"hard link", [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); }},
  };
  for (const Link& link : links) {
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      SCOPED_TRACE(std::string(link.what) + " to input " + std::to_string(k));
      writeInputs(dir.path(), inputs);
      fs::remove(dir / "gmp2.s");
      link.make(inputPath(dir.path(), k), dir / "gmp2.s");
      RunResult run = runIn(dir.path());
      EXPECT_EQ(run.status, 255);
      EXPECT_EQ(run.out, cantOpen(literalInputPath(k)));
      EXPECT_TRUE(readBytes(inputPath(dir.path(), k)) == inputs[k]) << "the source must be left as it was";
    }
  }
}

// Out of memory: a line and a label list larger than the address space the
// program may use.  Each ends in the program's own stop, not an abort, and
// the output keeps its old bytes.  The native program gets 32 MiB; a Windows
// one runs in Wine, which needs more to start, and gets 2 GiB, which only a
// line of gigabytes exceeds (the 32-bit program has no more than that of
// its own).
TEST_F(EndToEnd, RunningOutOfMemoryIsAFatalStop) {
  const bool windows = runsWindowsBuild();
#ifdef KNIT_SANITIZED
  if (!windows) GTEST_SKIP() << "a sanitized program cannot start under an address-space limit";
#endif
  const rlim_t limit = windows ? rlim_t{2} << 30 : rlim_t{32} << 20;
  const std::uintmax_t lineBytes = windows ? std::uintmax_t{3} << 30 : std::uintmax_t{64} << 20;
  struct Huge {
    const char* what;
    std::size_t input;
    std::function<void(const fs::path&)> make;
    const char* err;  // the text layer's message, or empty for the merge's
  };
  std::vector<Huge> cases = {
      {"a line larger than the address space", 0,
       [&](const fs::path& p) {
         writeBytes(p, "L");
         fs::resize_file(p, lineBytes);  // sparse: NUL bytes that take no disk
       },
       "IO error: readLine: out of memory\r\n"},
  };
  if (!windows) {
    cases.push_back({"5 million labels", 1,
                     [](const fs::path& p) {
                       std::string text;
                       text.reserve(50u << 20);
                       char line[16];
                       for (int i = 0; i < 5000000; ++i) {
                         std::snprintf(line, sizeof line, "L%07d:\n", i);
                         text += line;
                       }
                       writeBytes(p, text);
                     },
                     ""});
  }
  for (const Huge& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(dir.path(), sampleInputs());
    c.make(inputPath(dir.path(), c.input));
    writeBytes(dir / "gmp2.s", "old\n");
    RunResult run = runIn(dir.path(), {.addressSpaceLimit = limit});
    EXPECT_EQ(run.status, 255);
    if (*c.err) {
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_TRUE(std::regex_match(run.out, std::regex("knitSources: [A-Za-z]+: out of memory"))) << run.out;
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(output(), "old\n");
  }
}

// --- Only where the program runs natively -------------------------------

class NativeEndToEnd : public EndToEnd {
 protected:
  void SetUp() override {
    if (runsWindowsBuild()) GTEST_SKIP() << "POSIX file system and terminal behaviour";
  }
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
  const pid_t pid = harness::startChild({.dir = dir.path(), .input = harness::nullInput, .ownSession = true}, [] {
    // Closed last, so that the descriptors are really missing at the exec.
    ::close(1);
    ::close(2);
    execProgram();
  });
  EXPECT_EQ(waitFor(pid), 255);
  EXPECT_EQ(output().find("knitSources"), std::string::npos);
  EXPECT_EQ(output(), "");  // nothing filled a window
}

// A termination request from outside while the merge is writing: the
// program undoes gmp2.s and ends by the signal, as it would have.  The
// sources are large enough that the merge is still under way when its
// first windows are seen; a run that ended first is tried again larger.
TEST_F(NativeEndToEnd, ASignalDuringTheMergeLeavesGmp2sAsItWasFound) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    bool seen = false;
    for (std::size_t megabytes = 4; !seen && megabytes <= 64; megabytes *= 4) {
      std::string text;
      while (text.size() < megabytes << 20) text += "Loop:\tjmp Loop # " + std::string(40, '.') + "\n";
      writeInputs(dir.path(), {text, text, text, text, text, text, text});
      writeBytes(dir / "gmp2.s", "old\n");
      TempDir logs;
      const int nothing = ::open("/dev/null", O_RDONLY);
      const pid_t pid = spawn(dir.path(), logs.path(), nothing, {});
      ::close(nothing);
      for (int tries = 0; tries < 20000 && !seen; ++tries) {
        std::error_code ignored;
        if (fs::file_size(dir / "gmp2.s", ignored) > 4) seen = true;
        else ::usleep(100);
      }
      if (seen) ::kill(pid, signal);
      const int status = waitFor(pid);
      if (!seen) continue;
      if (status == 0) {  // it ended before the signal came
        seen = false;
        continue;
      }
      EXPECT_EQ(status, signalled(signal));
      EXPECT_EQ(output(), "old\n");
      EXPECT_EQ(readBytes(logs / "stdout") + readBytes(logs / "stderr"), "");
    }
    EXPECT_TRUE(seen) << "the merge never came to the signal";
  }
}

// Job control during the merge: Ctrl-Z's signal, or one of a background
// job's at the terminal, stops the program where it is, and SIGCONT lets it
// go on to the whole output and status 0.  The program runs in a process
// group of its own in this process's session, so that the stop signals
// stop it (in an orphaned group the system would drop them); the merge is
// large enough to be under way when it is seen stopped, and a run that
// ended first is tried again larger.
TEST_F(NativeEndToEnd, AStopAndAContinueDuringTheMergeLeaveItWhole) {
  for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(::strsignal(signal));
    bool stopped = false;
    for (std::size_t megabytes = 4; !stopped && megabytes <= 64; megabytes *= 4) {
      std::string text;
      while (text.size() < megabytes << 20) text += "Loop:\tjmp Loop # " + std::string(40, '.') + "\n";
      writeInputs(dir.path(), {text, text, text, text, text, text, text});
      fs::remove(dir / "gmp2.s");
      ASSERT_EQ(runIn(dir.path()).status, 0);
      const std::string whole = "old\n" + output();
      writeBytes(dir / "gmp2.s", "old\n");
      TempDir logs;
      const pid_t pid = harness::startChild({.dir = dir.path(), .logs = logs.path(), .input = harness::nullInput}, [] {
        ::setpgid(0, 0);
        execProgram();
      });
      bool writing = false;
      for (int tries = 0; tries < 20000 && !writing; ++tries) {
        std::error_code ignored;
        if (fs::file_size(dir / "gmp2.s", ignored) > 4) writing = true;
        else ::usleep(100);
      }
      if (writing) ::kill(pid, signal);
      int raw = 0;
      while (::waitpid(pid, &raw, WUNTRACED) < 0 && errno == EINTR) {
      }
      if (!WIFSTOPPED(raw)) continue;  // it ended before the signal came
      stopped = true;
      EXPECT_EQ(WSTOPSIG(raw), signal);
      ::kill(pid, SIGCONT);
      EXPECT_EQ(waitFor(pid), 0);
      EXPECT_TRUE(output() == whole) << "the whole merge after the old bytes";
      EXPECT_EQ(readBytes(logs / "stdout") + readBytes(logs / "stderr"), "");
    }
    EXPECT_TRUE(stopped) << "the merge was never seen stopped";
  }
}

// On a terminal: the message; the terminal's title pushed and the title
// set; the title again on a line of its own as the prompt; a key read
// without line input or echo; then a line end, the title popped, and the
// terminal as it was.  A standard stream that is missing at the start gets
// the terminal: the message still shows, and the key is still read from it.
// A message that goes to a file stays byte for byte what it was.
TEST_F(NativeEndToEnd, OnATerminalTheMessageThePromptAndALineEndAfterTheKey) {
  const std::string message = cantOpen(literalInputPath(0));
  const std::string prompt = "\033[22;0t" + titleSequence;
  const std::string leaving = "\r\n\033[23;0t";
  struct Case {
    const char* what;
    int closed, redirected;
    std::string shown, after;
  };
  const std::vector<Case> cases = {
      {"all streams on the terminal", -1, -1, message + prompt + "\r\npress any key to exit", leaving},
      {"standard output missing", 1, -1, message + prompt + "\r\npress any key to exit", leaving},
      {"standard input missing", 0, -1, message + prompt + "\r\npress any key to exit", leaving},
      {"standard output to a file", -1, 1, prompt + "press any key to exit", leaving},
      {"standard input from /dev/null: no prompt, the line ended", -1, 0, message + titleSequence, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "redirected");
    OnTerminal t = startOnTerminal(dir.path(), c.closed, {}, c.redirected);
    ASSERT_GT(t.pid, 0);
    EXPECT_EQ(t.raw, c.redirected != 0);
    if (c.redirected != 0) {
      ASSERT_EQ(::write(t.master, "k", 1), 1);  // one key, no Enter
    }
    auto [status, restored] = endOnTerminal(t);
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(restored);
    // Without a key to wait for, what comes after the wait may come at once.
    if (c.redirected != 0) {
      EXPECT_EQ(t.shown, c.shown);
    }
    EXPECT_EQ(t.shown + t.after, c.shown + c.after);
    if (c.redirected == 1) {
      EXPECT_EQ(readBytes(dir / "redirected"), message);
    }
  }
}

// A standard stream missing at the start is held on /dev/null until the
// console takes it: gmp2.s never gets its number, so the terminal that
// replaces the stream for the message replaces no file of ours, and
// gmp2.s is still held, its lock and all, while the key is awaited.  (A
// gmp2.s of old bytes, as one this run made is removed at the stop.)
TEST_F(NativeEndToEnd, AMissingStandardStreamOnATerminalLeavesTheOutputHeldThroughTheKeyWait) {
  for (const int closed : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(closed) + " missing");
    writeBytes(dir / "gmp2.s", "old\n");
    OnTerminal t = startOnTerminal(dir.path(), closed);  // no sources: the first one is missing
    ASSERT_GT(t.pid, 0);
    ASSERT_TRUE(t.raw) << "the key wait must have begun";
    const int output = ::open((dir / "gmp2.s").c_str(), O_RDONLY);
    ASSERT_GE(output, 0);
    const int locked = ::flock(output, LOCK_EX | LOCK_NB);
    EXPECT_NE(locked, 0) << "gmp2.s must still be held";
    if (locked != 0) {
      EXPECT_EQ(errno, EWOULDBLOCK);
    }
    ::close(output);
    ASSERT_EQ(::write(t.master, "k", 1), 1);
    EXPECT_EQ(endOnTerminal(t).first, 255);
    EXPECT_EQ(readBytes(dir / "gmp2.s"), "old\n");
  }
}

// A terminal whose reads without line input would not wait for a byte
// (stty min 0), or would give up after a while (time 5): the key wait
// waits for one byte all the same, and the terminal gets its own
// settings back afterwards.
TEST_F(NativeEndToEnd, TheKeyWaitWaitsForAKeyWhateverTheTerminalsReadTimingSays) {
  struct Timing {
    const char* what;
    void (*adjust)(int, termios&);
  };
  const std::vector<Timing> timings = {
      {"min 0 time 0", [](int, termios& s) { s.c_cc[VMIN] = 0, s.c_cc[VTIME] = 0; }},
      {"min 0 time 5", [](int, termios& s) { s.c_cc[VMIN] = 0, s.c_cc[VTIME] = 5; }},
  };
  for (const Timing& timing : timings) {
    SCOPED_TRACE(timing.what);
    termios asked{};
    timing.adjust(-1, asked);
    OnTerminal t = startOnTerminal(dir.path(), -1, {}, -1, timing.adjust);
    ASSERT_GT(t.pid, 0);
    ASSERT_TRUE(t.raw) << "the key wait must have begun";
    EXPECT_EQ(t.during.c_cc[VMIN], 1) << "a read of the wait must wait for one byte";
    EXPECT_TRUE(stillRunning(t));
    ASSERT_EQ(::write(t.master, "k", 1), 1);
    auto [status, restored] = endOnTerminal(t);
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(restored);
    EXPECT_EQ(t.left.c_cc[VMIN], asked.c_cc[VMIN]);
    EXPECT_EQ(t.left.c_cc[VTIME], asked.c_cc[VTIME]);
  }
}

// A terminal that its starter left non-blocking (O_NONBLOCK on the open
// file that the streams share, as a program may leave it behind): the key
// wait still waits for the key.
TEST_F(NativeEndToEnd, TheKeyWaitWaitsOnATerminalLeftNonBlocking) {
  OnTerminal t = startOnTerminal(dir.path(), -1, {}, -1, [](int terminal, termios&) {
    ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
  });
  ASSERT_GT(t.pid, 0);
  ASSERT_TRUE(t.raw) << "the key wait must have begun";
  EXPECT_TRUE(waitUntilWaitingIn(t.pid, readWaits)) << "the wait must wait for the key";
  ASSERT_EQ(::write(t.master, "k", 1), 1);
  auto [status, restored] = endOnTerminal(t);
  EXPECT_EQ(status, 255);
  EXPECT_TRUE(restored);
}

// The files the program holds are in blocking mode, as it opened them for
// use (a FIFO is refused without waiting for a writer; what is accepted is
// then read and written as any file): here gmp2.s, held through the key
// wait of a failed run, as /proc shows its open file.
TEST_F(NativeEndToEnd, TheOutputIsHeldInBlockingMode) {
  TempDir logs;
  int keyboard[2];
  ASSERT_EQ(::pipe(keyboard), 0);
  writeBytes(dir / "gmp2.s", "old\n");  // one this run made is removed at the stop
  const pid_t pid = spawn(dir.path(), logs.path(), keyboard[0], {});  // no sources: the first one is missing
  ::close(keyboard[0]);
  ASSERT_TRUE(waitUntilWaitingIn(pid, readWaits)) << "the key wait must have begun";
  const fs::path output = fs::canonical(dir / "gmp2.s");
  int held = 0;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code unreadable;
    if (fs::read_symlink(entry.path(), unreadable) != output) continue;
    ++held;
    const std::string info = readBytes("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
    const std::size_t at = info.find("flags:");
    ASSERT_NE(at, std::string::npos) << info;
    const long flags = std::strtol(info.c_str() + at + 6, nullptr, 8);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << info;
  }
  EXPECT_GE(held, 1) << "gmp2.s must be held (by the output, and by the undo's own handle)";
  ASSERT_EQ(::write(keyboard[1], "k", 1), 1);
  ::close(keyboard[1]);
  EXPECT_EQ(waitFor(pid), 255);
  EXPECT_EQ(readBytes(logs / "stdout"), cantOpen(literalInputPath(0)));
}

// The signals that end the key wait as the key does are caught only while
// the terminal is changed.  Here the key comes after Ctrl-S, so that the
// end of the wait, its line end and title, waits for the terminal's output
// to go on: the settings are back by then, and so are the signals' actions.
TEST_F(NativeEndToEnd, OnceTheTerminalHasItsSettingsBackNoSignalIsCaught) {
  OnTerminal t = startOnTerminal(dir.path(), -1);
  ASSERT_GT(t.pid, 0);
  ASSERT_TRUE(t.raw);
  ASSERT_EQ(::write(t.master, "\x13k", 2), 2);  // Ctrl-S, then the key
  ASSERT_TRUE(waitUntilWaitingIn(t.pid, {SYS_write})) << "the end of the wait must wait for the output";
  termios now{};
  ASSERT_EQ(::tcgetattr(t.master, &now), 0);
  EXPECT_TRUE((now.c_lflag & ICANON) && (now.c_lflag & ECHO)) << "the settings are back";
  const std::string status = readBytes("/proc/" + std::to_string(t.pid) + "/status");
  const std::size_t at = status.find("SigCgt:");
  ASSERT_NE(at, std::string::npos);
  const unsigned long long caught = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGUSR1, SIGALRM, SIGRTMIN})
    EXPECT_EQ(caught >> (signal - 1) & 1, 0u) << "signal " << signal << " is still caught";
  ASSERT_EQ(::write(t.master, "\x11", 1), 1);  // Ctrl-Q: the output goes on
  auto [exitStatus, restored] = endOnTerminal(t);
  EXPECT_EQ(exitStatus, 255);
  EXPECT_TRUE(restored);
  EXPECT_EQ(t.after, "\r\n\033[23;0t");
}

// A way of interrupting the key wait: keys typed on the terminal, or a
// signal sent to the program.
struct Interrupt {
  const char* what;
  const char* keys;
  int signal;
  std::vector<int> ignoredAtStart;
};

#define SENT(signal) Interrupt{#signal, "", signal, {}}

// Every signal whose default action ends or stops the process, but SIGKILL
// and SIGSTOP, which nothing can catch, and SIGPIPE and SIGXFSZ, which the
// program ignores: each one ends the key wait as the key would, the
// terminal gets line input and echo back, and the run still ends with -1.
TEST_F(NativeEndToEnd, EverySignalThatWouldEndTheKeyWaitRestoresTheTerminal) {
  const std::vector<Interrupt> interrupts = {
      {"Ctrl-C", "\x03", 0, {}}, {"Ctrl-\\", "\x1c", 0, {}}, {"Ctrl-Z", "\x1a", 0, {}},
      SENT(SIGHUP),    SENT(SIGINT),    SENT(SIGQUIT),   SENT(SIGILL),    SENT(SIGTRAP),   SENT(SIGABRT),
      SENT(SIGBUS),    SENT(SIGFPE),    SENT(SIGUSR1),   SENT(SIGSEGV),   SENT(SIGUSR2),   SENT(SIGALRM),
      SENT(SIGTERM),   SENT(SIGXCPU),   SENT(SIGVTALRM), SENT(SIGPROF),   SENT(SIGIO),     SENT(SIGSYS),
      SENT(SIGTSTP),   SENT(SIGTTIN),   SENT(SIGTTOU),   SENT(SIGRTMIN),  SENT(SIGRTMIN + 1), SENT(SIGRTMAX),
#ifdef SIGSTKFLT
      SENT(SIGSTKFLT),
#endif
#ifdef SIGPWR
      SENT(SIGPWR),
#endif
  };
  for (const Interrupt& i : interrupts) {
    SCOPED_TRACE(i.what);
    OnTerminal t = startOnTerminal(dir.path(), -1);
    ASSERT_GT(t.pid, 0);
    ASSERT_TRUE(t.raw);
    if (i.signal != 0) ::kill(t.pid, i.signal);
    else ASSERT_EQ(::write(t.master, i.keys, 1), 1);
    auto [status, restored] = endOnTerminal(t);
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(restored);
    EXPECT_EQ(t.after, "\r\n\033[23;0t");  // the line ended and the title popped all the same
  }
}

// A signal that was ignored when the program started, and one whose
// default action leaves the process running, do not end the wait: the key
// still does.
TEST_F(NativeEndToEnd, ASignalThatWouldNotEndTheProgramLeavesTheKeyWaitWaiting) {
  const std::vector<Interrupt> interrupts = {
      {"Ctrl-C, SIGINT ignored", "\x03", 0, {SIGINT}},
      {"Ctrl-\\, SIGQUIT ignored", "\x1c", 0, {SIGQUIT}},
      {"Ctrl-Z, SIGTSTP ignored", "\x1a", 0, {SIGTSTP}},
      {"SIGHUP ignored", "", SIGHUP, {SIGHUP}},
      {"SIGTERM ignored", "", SIGTERM, {SIGTERM}},
      {"SIGUSR1 ignored", "", SIGUSR1, {SIGUSR1}},
      {"SIGALRM ignored", "", SIGALRM, {SIGALRM}},
      {"SIGRTMIN ignored", "", SIGRTMIN, {SIGRTMIN}},
      {"SIGPIPE, which the program ignores", "", SIGPIPE, {}},
      SENT(SIGCHLD), SENT(SIGWINCH), SENT(SIGURG), SENT(SIGCONT),
  };
  for (const Interrupt& i : interrupts) {
    SCOPED_TRACE(i.what);
    OnTerminal t = startOnTerminal(dir.path(), -1, i.ignoredAtStart);
    ASSERT_GT(t.pid, 0);
    ASSERT_TRUE(t.raw);
    if (i.signal != 0) ::kill(t.pid, i.signal);
    else ASSERT_EQ(::write(t.master, i.keys, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(stillRunning(t)) << "the wait must go on";
    ASSERT_EQ(::write(t.master, "k", 1), 1);
    auto [status, restored] = endOnTerminal(t);
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(restored);
  }
}

#undef SENT

}  // namespace
