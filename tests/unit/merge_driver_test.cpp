// The merge driver on the fake system: the system calls a source costs, and
// the stops for a failed write or read, a source changed between its passes
// and an output that is one of the inputs.
#include "merge/knit_sources.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_system.h"
#include "textio/process/process_state.h"

namespace {

using testing_support::FakeSystem;
using testing_support::ScopedFake;
using Call = FakeSystem::Call;

class MergeDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { textio::startProcess(merge::mergeDriver); }

  // Seven sources named "s0" .. "s6", each holding `text`.
  std::array<std::string, 7> sources(const std::string& text) {
    std::array<std::string, 7> paths;
    for (std::size_t k = 0; k < paths.size(); ++k) {
      paths[k] = std::string(1, 's').append(std::to_string(k));
      fake.files[paths[k]] = text;
    }
    return paths;
  }

  ScopedFake scope;
  FakeSystem& fake = scope.fake;
};

using MergeDriverDeathTest = MergeDriverTest;

// A source of `bytes` bytes whose lines define and use labels.
std::string source(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string label = 'L' + std::to_string(i);
    text.append(label).append(":\tjmp ").append(label).append("\n");
  }
  text.resize(bytes - 1);
  return text + "\n";
}

struct CostCase {
  const char* what;
  std::size_t bytes;
  std::vector<FakeSystem::Transfer> reads;
  int seeks;
};

TEST_F(MergeDriverTest, ASourceCostsTheSystemCallsOfTheDesign) {
  const std::vector<CostCase> cases = {
      {"small: one read, no seek", 900, {{Call::readFile, 0, 900}}, 0},
      {"large: each pass block by block, one seek",
       9000,
       {{Call::readFile, 0, 4096}, {Call::readFile, 4096, 4096}, {Call::readFile, 8192, 808},
        {Call::readFile, 0, 4096}, {Call::readFile, 4096, 4096}, {Call::readFile, 8192, 808}},
       1},
  };
  for (const CostCase& c : cases) {
    fake.files["in"] = source(c.bytes);
    textio::Writer* output = textio::openText("out", textio::modeAppendText);
    ASSERT_NE(output, nullptr);
    fake.calls.clear();
    fake.transfers.clear();
    merge::Renamer renamer;
    merge::processSource("in", 0, *output, renamer);
    // Besides the output's writes: the open with its name and buffer, the
    // reads, one size at open and one after the second pass, and the seek
    // of the rewind; nothing more.
    std::vector<FakeSystem::Transfer> reads;
    for (const FakeSystem::Transfer& t : fake.transfers)
      if (t.kind == Call::readFile) reads.push_back(t);
    EXPECT_EQ(reads, c.reads) << c.what;
    const std::map<Call, int> expected = {{Call::openFile, 1},
                                          {Call::allocate, 2},
                                          {Call::fileSize, 2},
                                          {Call::readFile, static_cast<int>(c.reads.size())},
                                          {Call::seekFile, c.seeks},
                                          {Call::closeFile, 1}};
    std::map<Call, int> made;
    for (auto [kind, count] : fake.calls)
      if (count > 0 && kind != Call::writeFile) made[kind] = count;
    std::map<Call, int> wanted;
    for (auto [kind, count] : expected)
      if (count > 0) wanted[kind] = count;
    EXPECT_EQ(made, wanted) << c.what;
    EXPECT_TRUE(textio::closeText(*output));
  }
}

// A source changed between its passes by someone who ignores the lock:
// after the read that brought its first block (a small source is then
// wholly in the buffer) or at the seek of its rewind (a large one).
struct ChangeCase {
  const char* what;
  std::size_t bytes;
  Call between;
  std::string (*change)(const std::string&);
};

TEST_F(MergeDriverDeathTest, ASourceChangedBetweenItsPassesStopsTheRun) {
  const std::vector<ChangeCase> cases = {
      {"small, cut", 900, Call::readFile, [](const std::string& s) { return s.substr(0, 500); }},
      {"small, emptied", 900, Call::readFile, [](const std::string&) { return std::string(); }},
      {"small, grown", 900, Call::readFile, [](const std::string& s) { return s + "L99:\n"; }},
      {"large, cut", 9000, Call::seekFile, [](const std::string& s) { return s.substr(0, 6000); }},
      {"large, emptied", 9000, Call::seekFile, [](const std::string&) { return std::string(); }},
      {"large, grown", 9000, Call::seekFile, [](const std::string& s) { return s + "L99:\n"; }},
  };
  for (const ChangeCase& c : cases) {
    EXPECT_EXIT(
        {
          const auto paths = sources(source(c.bytes));
          fake.reportedFile = "out";
          fake.after = [&](Call kind, int n) {
            // The third source, the first two having gone through whole:
            // its one read, or the seek of its rewind (the output's move to
            // its end is the first seek).
            const int nth = c.between == Call::readFile ? 3 : 4;
            if (kind == c.between && n == nth) fake.files["s2"] = c.change(fake.files["s2"]);
          };
          merge::knitSources(paths, "out");
        },
        ::testing::ExitedWithCode(255),
        "^\\[stdout\\]knitSources: can't read file s2\\[stderr\\]\\[title\\].*\\[out: none\\]$")
        << c.what;
  }
}

// A source of `bytes` bytes of lines of `length` bytes that hold no 'L':
// they go across without being read as lines.
std::string filler(std::size_t bytes, std::size_t length) {
  std::string line(length, ' ');
  line.replace(0, 4, "\tnop");
  line.back() = '\n';
  std::string text;
  while (text.size() < bytes) text += line;
  return text.substr(0, bytes - 1) + "\n";
}

// Where the fault meets the second pass: in lines that name labels,
// rewritten one by one, or in lines without an 'L', copied across by the
// block, with a line across the block end or a line end right at it.
struct StopCase {
  const char* what;
  std::string text;
};

// A short definition line, then one line longer than the buffer that names
// the label again and again: the second pass reads it out whole, its fourth
// read falls inside that line, and its new text spans windows.
std::string longLine(std::size_t bytes) {
  std::string text = "L1:\n\tjmp ";
  while (text.size() < bytes - 1) text += "L1,";
  return text.substr(0, bytes - 1) + "\n";
}

std::vector<StopCase> stopCases() {
  return {{"lines that name labels", source(6000)},
          {"lines without an 'L', one across the block end", filler(6000, 10)},
          {"lines without an 'L', one ending at the block end", filler(6000, 16)},
          {"a line longer than the buffer", longLine(6000)}};
}

TEST_F(MergeDriverDeathTest, TheFirstFailedWriteOrReadOfTheSecondPassStopsTheRunAtOnce) {
  // Later calls would succeed; the run must not go on to them, nor read on
  // to find more to write.  The second write falls in the second source
  // (in the long line, in the first); the fourth read is that of the first
  // source's second block in its second pass, and the line it cuts short
  // must not be written.
  struct Failed {
    Call kind;
    int n;
    const char* message;
  };
  for (const Failed& f : {Failed{Call::writeFile, 2, "can't write file out"}, Failed{Call::readFile, 4, "can't read file s0"}}) {
    for (const StopCase& c : stopCases()) {
      EXPECT_EXIT(
          {
            const auto paths = sources(c.text);
            fake.files["out"] = "old";
            fake.reportedFile = "out";
            fake.failOn[f.kind] = f.n;
            fake.after = [&](Call kind, int n) {
              // Once the stop reports, the calls are its own: the undo of
              // the output.
              if (fake.allocConsoleCalls > 0) return;
              if (kind == f.kind ? n > f.n : fake.calls[f.kind] >= f.n) fake.consoleOut += "[the run went on]";
            };
            merge::knitSources(paths, "out");
          },
          ::testing::ExitedWithCode(255),
          std::string("^\\[stdout\\]knitSources: ") + f.message + "\\[stderr\\]\\[title\\].*\\[out: 3 bytes\\]$")
          << c.what << ", " << f.message;
    }
  }
}

// A read that fails in the first pass stops the run there: no rewind, no
// second pass, no write; only the stop's message follows.  A small source
// is read in one transfer (the third source's is the third read), a large
// one block by block (its second block is the second read).
TEST_F(MergeDriverDeathTest, AFailedReadOfTheFirstPassStopsTheRunBeforeTheRewind) {
  struct FirstPassCase {
    const char* what;
    std::size_t bytes;
    int failedRead;
    const char* source;
  };
  const std::vector<FirstPassCase> cases = {
      {"small sources: the third one's only read", 900, 3, "s2"},
      {"large sources: the first one's second block", 9000, 2, "s0"},
  };
  for (const FirstPassCase& c : cases) {
    EXPECT_EXIT(
        {
          const auto paths = sources(source(c.bytes));
          fake.failOn[Call::readFile] = c.failedRead;
          fake.after = [&](Call kind, int n) {
            // The stop's own undo of the output (its size, the cut) is not
            // the run going on; a rewind, an open, a read or a write is.
            const bool merging = kind == Call::seekFile || kind == Call::openFile || kind == Call::writeFile;
            if (kind == Call::readFile ? n > c.failedRead : merging && fake.calls[Call::readFile] >= c.failedRead)
              fake.consoleOut += "[the run went on]";
          };
          merge::knitSources(paths, "out");
        },
        ::testing::ExitedWithCode(255),
        std::string("^\\[stdout\\]knitSources: can't read file ") + c.source + "\\[stderr\\]\\[title\\]")
        << c.what;
  }
}

TEST_F(MergeDriverDeathTest, AnOutputThatIsOneOfTheInputsIsRefusedBeforeAnyWrite) {
  for (std::size_t k : {0, 4}) {
    EXPECT_EXIT(
        {
          const auto paths = sources(source(6000));
          fake.links["out"] = paths[k];
          fake.after = [&](Call kind, int) {
            if (kind == Call::writeFile || kind == Call::readFile) fake.consoleOut += "[a transfer]";
          };
          merge::knitSources(paths, "out");
        },
        ::testing::ExitedWithCode(255),
        "^\\[stdout\\]knitSources: can't open file s" + std::to_string(k) + "\\[stderr\\]\\[title\\]")
        << "input " << k;
  }
}

// An output that cannot be looked at once it is open cannot be told apart
// from the inputs: its status call fails, or the file is gone again by then
// (removed by someone who ignores the lock).  The run stops before any
// source is read, and the output is as it was found.
TEST_F(MergeDriverDeathTest, AnOutputThatCannotBeLookedAtAfterItsOpenIsRefused) {
  struct Unseen {
    const char* what;
    bool old;  // an old "out" of 3 bytes, or none
    std::function<void(FakeSystem&)> make;
  };
  const std::vector<Unseen> cases = {
      {"its status call fails", true, [](FakeSystem& f) { f.failOn[Call::fileIdentity] = 1; }},
      {"removed right after its open", false,
       [](FakeSystem& f) {
         // The move to its end is the open's last call on it.
         f.after = [&f](Call kind, int n) {
           if (kind == Call::seekFile && n == 1) f.files.erase("out");
           if (kind == Call::readFile) f.consoleOut += "[a read]";
         };
       }},
  };
  for (const Unseen& c : cases) {
    EXPECT_EXIT(
        {
          const auto paths = sources(source(900));
          if (c.old) fake.files["out"] = "old";
          fake.reportedFile = "out";
          fake.after = [&](Call kind, int) {
            if (kind == Call::readFile) fake.consoleOut += "[a read]";
          };
          c.make(fake);
          merge::knitSources(paths, "out");
        },
        ::testing::ExitedWithCode(255),
        std::string("^\\[stdout\\]knitSources: can't open file out\\[stderr\\]\\[title\\].*\\[out: ") +
            (c.old ? "3 bytes" : "none") + "\\]$")
        << c.what;
  }
}

TEST_F(MergeDriverTest, AnOutputOfItsOwnIsMergedInto) {
  const auto paths = sources("L1:\n\tjmp L1\n");
  fake.links["other name"] = "out";
  merge::knitSources(paths, "other name");
  EXPECT_EQ(fake.files["out"].size(), 7 * std::string("L1R0:\r\n\tjmp L1R0\r\n").size());
  EXPECT_EQ(fake.files["out"].substr(0, 19), "L1R0:\r\n\tjmp L1R0\r\nL");
}

}  // namespace
