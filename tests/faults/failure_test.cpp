// Real faults of the file system, met by the native program: each one ends
// in a stop that names the file, never in silence, a hang or a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness/expected_merge.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

class Failures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (runsWindowsBuild()) GTEST_SKIP() << "POSIX file system faults";
    writeInputs(dir.path(), sampleInputs());
  }
  TempDir dir;
};

// The full disk is met in lines that name labels, or in lines without an
// 'L' that fill a window within the first source: the stop comes there,
// not at the missing second source.
TEST_F(Failures, AFullDiskIsAFailedRun) {
  fs::create_symlink("/dev/full", dir / "gmp2.s");
  RunResult run = runIn(dir.path());
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "knitSources: can't write file gmp2.s");
  EXPECT_EQ(run.err, "");

  std::string noLabels;
  while (noLabels.size() < 3900) noLabels += "\tnop # ..\n";
  writeBytes(inputPath(dir.path(), 0), noLabels);
  fs::remove(inputPath(dir.path(), 1));
  run = runIn(dir.path());
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "knitSources: can't write file gmp2.s");
}

// The short write's bytes and the windows before it are cut off again; a
// gmp2.s that the run made is removed.
TEST_F(Failures, AWriteCutShortByTheFileSizeLimitIsAFailedRun) {
  for (const bool hadOne : {false, true}) {
    SCOPED_TRACE(hadOne ? "an old gmp2.s" : "no gmp2.s");
    fs::remove(dir / "gmp2.s");
    if (hadOne) writeBytes(dir / "gmp2.s", "old\n");
    RunResult run = runIn(dir.path(), {.fileSizeLimit = 5000});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "knitSources: can't write file gmp2.s");
    EXPECT_EQ(fs::exists(dir / "gmp2.s"), hadOne);
    if (hadOne) {
      EXPECT_EQ(readBytes(dir / "gmp2.s"), "old\n");
    }
  }
}

// A broken pipe and the file size limit are failed writes, not signals
// that end the program: it ignores both itself.
TEST_F(Failures, AStandardOutputThatNobodyReadsIsAFailedRunNotASignal) {
  fs::remove(inputPath(dir.path(), 0));
  RunResult run = runIn(dir.path(), {.unreadOutput = true});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "");
}

struct OddInput {
  const char* what;
  void (*make)(const fs::path&);
};

TEST_F(Failures, AnInputThatIsNotARegularFileIsNamedInTheStop) {
  const std::vector<OddInput> cases = {
      {"directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
      {"link to a character device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const OddInput& c : cases) {
    fs::remove_all(inputPath(dir.path(), 2));
    c.make(inputPath(dir.path(), 2));
    RunResult run = runIn(dir.path());
    EXPECT_EQ(run.status, 255) << c.what;
    EXPECT_EQ(run.out, "knitSources: can't open file " + literalInputPath(2)) << c.what;
  }
}

TEST_F(Failures, AnOutputThatIsAFifoIsRefused) {
  ASSERT_EQ(::mkfifo((dir / "gmp2.s").c_str(), 0644), 0);
  RunResult run = runIn(dir.path());
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "knitSources: can't open file gmp2.s");
}

// A system call interrupted by a signal before it did anything (EINTR) is
// tried again: with every first attempt of an open, a read, a write and a
// lock interrupted, the run is the same as without.
class InterruptedCalls : public Failures {
 protected:
  void SetUp() override {
    Failures::SetUp();
#ifdef KNIT_SANITIZED
    GTEST_SKIP() << "a sanitized program loads its runtime first of all";
#endif
  }
  RunResult runInterrupting(const std::string& calls) {
    return runIn(dir.path(), {.environment = {{"LD_PRELOAD", KNIT_INTERRUPTING_LIBRARY},
                                              {"KNIT_INTERRUPT", calls},
                                              {"KNIT_INTERRUPT_LOG", log.string()}}});
  }
  std::string interrupted() { return readBytes(log); }
  TempDir logs;
  fs::path log = logs / "interrupted";
};

TEST_F(InterruptedCalls, EachInterruptedCallIsTriedAgain) {
  const std::string merged = expectedMerge(sampleInputs());
  struct Interrupted {
    const char* calls;
    std::vector<std::string> logged;  // lines of the log that must be there
  };
  const std::vector<Interrupted> cases = {
      {"open", {"open gmp2.s\n", "open gmp-2.0.2/mpn/tmp-add_n.s\n", "open gmp-2.0.2/mpn/tmp-submul_1.s\n"}},
      {"write", {"write\n"}},
      {"read", {"read\n"}},
      {"flock", {"flock\n"}},
  };
  for (const Interrupted& c : cases) {
    SCOPED_TRACE(c.calls);
    fs::remove(dir / "gmp2.s");
    fs::remove(log);
    const RunResult run = runInterrupting(c.calls);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(readBytes(dir / "gmp2.s") == merged) << "the merge, as without interruptions";
    for (const std::string& line : c.logged) EXPECT_NE(interrupted().find(line), std::string::npos) << line;
  }
}

// A failed run, its message's write and its key's read interrupted: the
// message is written whole and one byte of standard input is read.
TEST_F(InterruptedCalls, AFailedRunWritesItsMessageAndReadsItsKeyAllTheSame) {
  fs::remove(inputPath(dir.path(), 0));
  TempDir streams;
  writeBytes(streams / "stdin", "xyz");
  const int in = ::open((streams / "stdin").c_str(), O_RDONLY);
  const int status = waitFor(spawn(dir.path(), streams.path(), in,
                                   {.environment = {{"LD_PRELOAD", KNIT_INTERRUPTING_LIBRARY},
                                                    {"KNIT_INTERRUPT", "read,write"},
                                                    {"KNIT_INTERRUPT_LOG", log.string()}}}));
  const off_t read = ::lseek(in, 0, SEEK_CUR);
  ::close(in);
  EXPECT_EQ(status, 255);
  EXPECT_EQ(readBytes(streams / "stdout"), "knitSources: can't open file " + literalInputPath(0));
  EXPECT_EQ(read, 1) << "the key";
  EXPECT_EQ(interrupted(), "write\nread\n");
}

// Both builds: the sizes and offsets of files past 4 GiB are kept whole.
class LargeFiles : public ::testing::Test {
 protected:
  void SetUp() override { writeInputs(dir.path(), sampleInputs()); }
  TempDir dir;
};

TEST_F(LargeFiles, AnOutputPast4GiBIsAppendedToWhole) {
  const std::uint64_t old = (1ull << 32) + 100;
  {
    std::ofstream out(dir / "gmp2.s", std::ios::binary);
  }
  fs::resize_file(dir / "gmp2.s", old);  // sparse: no disk is used for it
  RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string expected = expectedMerge(sampleInputs());
  ASSERT_EQ(fs::file_size(dir / "gmp2.s"), old + expected.size());
  std::ifstream in(dir / "gmp2.s", std::ios::binary);
  in.seekg(static_cast<std::streamoff>(old - 1));
  std::string tail(expected.size() + 1, '?');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  EXPECT_EQ(tail, std::string(1, '\0') + expected);
}

}  // namespace
