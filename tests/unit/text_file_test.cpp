// The text file layer, through the seam, on an in-memory fake system.
#include "textio/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/fake_system.h"
#include "merge/knit_sources.h"
#include "textio/process/process_state.h"
#include "textio/output_guard.h"

namespace {

using testing_support::FakeSystem;
using testing_support::ScopedFake;
using Call = FakeSystem::Call;
using namespace textio;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { startProcess(merge::mergeDriver); }

  std::vector<std::string> readAll(const std::string& name) {
    Reader* file = openText(name, modeReadText);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    std::vector<std::string> lines = readLines(*file);
    EXPECT_TRUE(closeText(*file));
    return lines;
  }

  static std::vector<std::string> readLines(Reader& file) {
    std::vector<std::string> lines;
    std::string line;
    while (!atEnd(file)) {
      readLine(file, line);
      lines.push_back(line);
    }
    return lines;
  }

  ScopedFake scope;
  FakeSystem& fake = scope.fake;
};

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextFileTest, ReadsLinesWithTheLineEndRules) {
  const std::string a4095(4095, 'a');
  const std::string longLine(3 * 4096 + 17, 'x');
  const std::vector<ReadCase> cases = {
      {"empty file", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a\n", "b\n"}},
      {"lone LF", "a\nb\n", {"a\n", "b\n"}},
      {"lone CR is data", "a\rb\n", {"a\rb\n"}},
      {"CR before CR LF", "a\r\r\n", {"a\r\n"}},
      {"no final line end", "a\nlast", {"a\n", "last"}},
      {"ends in a lone CR", "a\nx\r", {"a\n", "x\r"}},
      {"NUL and 0x1A are data", std::string("a\0b\x1a\nc\n", 7), {std::string("a\0b\x1a\n", 5), "c\n"}},
      {"CR LF split across blocks", a4095 + "\r\nb", {a4095 + "\n", "b"}},
      {"lone CR at the end of a block", a4095 + "\rb\n", {a4095 + "\rb\n"}},
      {"LF first in a block", std::string(4096, 'c') + "\nd\n", {std::string(4096, 'c') + "\n", "d\n"}},
      {"line longer than the buffer", longLine + "\r\nz\n", {longLine + "\n", "z\n"}},
      {"empty lines", "\n\r\n\n", {"\n", "\n", "\n"}},
  };
  for (const ReadCase& c : cases) {
    fake.files["in"] = c.bytes;
    EXPECT_EQ(readAll("in"), c.lines) << c.what;
    // The same lines through the line loop that seeks no byte.
    Reader* file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    std::vector<std::string> looped;
    EXPECT_TRUE(forEachLine(*file, [&](std::string_view body, bool ended) {
      looped.push_back(std::string(body) + (ended ? "\n" : ""));
    })) << c.what;
    EXPECT_TRUE(atEnd(*file)) << c.what;
    EXPECT_TRUE(closeText(*file));
    EXPECT_EQ(looped, c.lines) << c.what;
  }
}

// A failed read ends each line loop at once: it says so, and the line the
// failure cut short is not handed out, in the buffer or read out whole.
struct LoopFailureCase {
  const char* what;
  std::string bytes;
  int failingRead;
  std::vector<std::string> handed;
};

// A line that the line loop reads out whole is held in at most the room
// the file can fill: its room doubles only up to what the rest of the file
// can add.  Each line here is past 32 KiB, so that doubling alone would
// give it 64 KiB.
TEST_F(TextFileTest, ALongLineTakesNoMoreRoomThanTheFileCanFill) {
  const std::string line(40 * 1024, 'x');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"the last line, without a line end", line + "y"},
      {"the last line", line + "\n"},
      {"a short line after it", line + "\r\nshort\n"},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    fake.files["in"] = bytes;
    fake.largestBlock = 0;
    Reader* file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    std::size_t longest = 0;
    EXPECT_TRUE(forEachLine(*file, [&](std::string_view body, bool) { longest = std::max(longest, body.size()); }));
    EXPECT_TRUE(closeText(*file));
    EXPECT_GE(longest, line.size());
    EXPECT_GT(fake.largestBlock, 32u * 1024) << "the line must have been read out whole";
    EXPECT_LE(fake.largestBlock, bytes.size() + 1);
  }
}

TEST_F(TextFileTest, AFailedReadEndsTheLineLoopsBeforeTheLineItCut) {
  const std::string longLine(5000, 'L');
  const std::vector<LoopFailureCase> cases = {
      {"the first read", "L1\nL2\n", 1, {}},
      {"inside a line longer than the buffer", "L1\n" + longLine + "\nL3\n", 2, {"L1\n"}},
      {"a line across the block end", "L1\n" + std::string(4090, 'L') + "\nL3 across\nL4\n", 2,
       {"L1\n", std::string(4090, 'L') + "\n"}},
  };
  for (const LoopFailureCase& c : cases) {
    for (const bool startingWith : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (startingWith ? ", lines starting with L" : ", every line"));
      fake.files["in"] = c.bytes;
      fake.calls.clear();
      fake.failOn[Call::readFile] = c.failingRead;
      Reader* file = openText("in", modeReadText);
      ASSERT_NE(file, nullptr);
      std::vector<std::string> handed;
      auto take = [&](std::string_view body, bool ended) { handed.push_back(std::string(body) + (ended ? "\n" : "")); };
      EXPECT_FALSE(startingWith ? forEachLineStartingWith(*file, 'L', take) : forEachLine(*file, take));
      EXPECT_TRUE(hasFailed(*file));
      EXPECT_EQ(handed, c.handed);
      EXPECT_FALSE(closeText(*file));
    }
  }
}

TEST_F(TextFileTest, ReadLineAfterTheEndGivesAnEmptyLine) {
  for (std::string bytes : {"a\n", "a", ""}) {
    fake.files["in"] = bytes;
    Reader* file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    readLines(*file);
    std::string line = "stale";
    readLine(*file, line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(atEnd(*file));
    EXPECT_TRUE(closeText(*file));
  }
}

// Skipping to the next line that begins with a byte must hand out exactly
// the lines that a plain read would, filtered by their first byte.
// Up to three blocks and a bit of bytes drawn from `alphabet`; in three
// rounds of four they follow one of `starts`, which put a case at a block
// boundary.
std::string generatedSource(std::mt19937& random, const std::string& alphabet, int round,
                            const std::array<std::string, 3>& starts) {
  std::string bytes;
  std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3 * 4096 + 50)(random);
  for (std::size_t i = 0; i < size; ++i) bytes += alphabet[random() % alphabet.size()];
  return round % 4 < 3 ? starts[round % 4] + bytes : bytes;
}

TEST_F(TextFileTest, SkippingToALineStartMatchesReadingEveryLine) {
  // Two ways to the lines that begin with 'L': skipping to each and reading
  // it, and as the merge's first pass takes them, the buffer's such lines
  // in turn and then the next one past them.
  auto skipping = [](Reader& file) {
    std::vector<std::string> taken;
    std::string line;
    for (detail::skipToLineStartingWith(file, 'L'); !atEnd(file); detail::skipToLineStartingWith(file, 'L')) {
      readLine(file, line);
      taken.push_back(line);
    }
    return taken;
  };
  auto takingBuffered = [](Reader& file) {
    std::vector<std::string> taken;
    EXPECT_TRUE(forEachLineStartingWith(file, 'L', [&](std::string_view body, bool ended) {
      taken.push_back(std::string(body) + (ended ? "\n" : ""));
    }));
    return taken;
  };
  const std::array<std::array<std::string, 3>, 2> startSets = {{
      {
          std::string(4095, 'x') + "\r\nL",  // CR LF split by a block end
          std::string(4095, 'x') + "\nL",    // a line starting a block
          std::string(4096, 'x') + "L",      // an 'L' inside a line starting a block
      },
      {
          std::string(4090, 'x') + "\nLxxxxxxxxxx\n",  // a line that begins with it across a block end
          std::string(4094, 'x') + "\nL",              // such a line as the buffer's last byte
          std::string(5000, 'x') + "\nL\n",            // after a line longer than the buffer
      },
  }};
  std::mt19937 random(3);
  for (const auto& starts : startSets)
    for (int round = 0; round < 60; ++round) {
      fake.files["in"] = generatedSource(random, "LLx\r\n\n:", round, starts);
      std::vector<std::string> expected;
      for (const std::string& line : readAll("in"))
        if (!line.empty() && line[0] == 'L') expected.push_back(line);
      for (auto take : {+skipping, +takingBuffered}) {
        Reader* file = openText("in", modeReadText);
        ASSERT_NE(file, nullptr);
        const std::vector<std::string> taken = take(*file);
        EXPECT_TRUE(closeText(*file));
        ASSERT_EQ(taken, expected) << "round " << round << (take == +skipping ? ", skipping" : ", taking buffered lines");
      }
    }
}

TEST_F(TextFileTest, FindingAByteWhileReadingMatchesSearchingEachLine) {
  std::mt19937 random(5);
  const std::array<std::string, 3> starts = {
      std::string(4094, 'x') + "L\r\nL",  // CR LF split by a block end
      std::string(4095, 'x') + "\r",      // a lone CR ending a block
      std::string(5000, 'x') + "L",       // the byte in a line's second block
  };
  for (int round = 0; round < 60; ++round) {
    fake.files["in"] = generatedSource(random, "LLxxxx\r\n\n:", round, starts);
    const std::vector<std::string> lines = readAll("in");

    Reader* file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    // Buffered lines and plain reads in turn, and a rewind halfway: each
    // buffered line tells where its own first 'L' is.
    std::string line;
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (pass == 0 && i == lines.size() / 2) break;
        ASSERT_FALSE(atEnd(*file));
        std::string_view body;
        bool ended = false;
        if (random() % 3 != 0 && detail::nextBufferedLine(*file, body, ended)) {
          line = std::string(body) + (ended ? "\n" : "");
          EXPECT_EQ(detail::firstOf(body, 'L'), std::string(body).find('L')) << "round " << round << " line " << i;
        } else {
          readLine(*file, line);
        }
        ASSERT_EQ(line, lines[i]) << "round " << round << " line " << i;
      }
      ASSERT_TRUE(rewind(*file));
    }
    EXPECT_TRUE(closeText(*file));
  }
}

TEST_F(TextFileTest, TakingTheBufferedLinesInTurnMatchesReadingEveryLine) {
  std::mt19937 random(7);
  const std::array<std::string, 3> starts = {
      std::string(4094, 'x') + "L\r\nL",  // CR LF split by a block end
      std::string(4095, 'x') + "\r",      // a lone CR ending a block
      std::string(5000, 'x') + "L\n",     // a line that runs past the buffer
  };
  for (int round = 0; round < 60; ++round) {
    fake.files["in"] = generatedSource(random, "LLxxxx\r\r\n\n", round, starts);
    const std::vector<std::string> lines = readAll("in");

    // As the merge's second pass takes them: the buffer's lines in turn,
    // then the line it does not end, then a line too long for it.
    Reader* file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    std::vector<std::string> taken;
    std::vector<std::size_t> sought, soughtAgain;
    auto take = [&](std::string_view body, bool ended, std::size_t firstSought, std::size_t secondSought) {
      taken.push_back(std::string(body) + (ended ? "\n" : ""));
      sought.push_back(firstSought);
      soughtAgain.push_back(secondSought);
    };
    EXPECT_TRUE(forEachLine(*file, 'L', take));
    EXPECT_TRUE(closeText(*file));
    ASSERT_EQ(taken, lines) << "round " << round;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The sought byte is looked for in the line's body, its line end left out.
      const std::string body = lines[i].substr(0, lines[i].size() - (lines[i].ends_with('\n') ? 1 : 0));
      ASSERT_EQ(sought[i], body.find('L')) << "round " << round << " line " << i;
      const std::size_t second = sought[i] == std::string::npos ? sought[i] : body.find('L', sought[i] + 1);
      ASSERT_EQ(soughtAgain[i], second) << "round " << round << " line " << i;
    }

    // Held back, as the merge's second pass holds them: the views kept are
    // read only when the loop says the reader moves on, and still hold the
    // lines' bytes then; no line is held past it.
    file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    std::vector<std::pair<std::string_view, bool>> held;
    std::vector<std::string> drained;
    auto hold = [&](std::string_view body, bool ended, std::size_t, std::size_t) { held.emplace_back(body, ended); };
    auto drain = [&] {
      for (const auto& [body, ended] : held) drained.push_back(std::string(body) + (ended ? "\n" : ""));
      held.clear();
    };
    EXPECT_TRUE(forEachLine(*file, 'L', hold, drain));
    EXPECT_TRUE(held.empty()) << "round " << round;
    EXPECT_TRUE(closeText(*file));
    ASSERT_EQ(drained, lines) << "round " << round;

    // With the lines that hold no 'L' taken together: each run is whole
    // lines, with their line ends as on disk, none holding an 'L', and
    // the runs and the lines in turn are the file's lines.
    file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    struct InRuns {
      std::vector<std::string> lines;
      std::vector<std::size_t> sought;
      std::size_t longestRun = 0;
      std::string bad;
      void operator()(std::string_view body, bool ended, std::size_t firstSought, std::size_t) {
        lines.push_back(std::string(body) + (ended ? "\n" : ""));
        sought.push_back(firstSought);
      }
      void operator()(std::string_view run) {
        if (run.empty() || run.back() != '\n' || run.find('L') != std::string_view::npos)
          bad = "run [" + std::string(run) + "]";
        std::size_t count = 0;
        for (std::size_t at = 0; at < run.size(); ++count) {
          const std::size_t lf = run.find('\n', at);
          const std::size_t stop = lf > at && run[lf - 1] == '\r' ? lf - 1 : lf;
          lines.push_back(std::string(run.substr(at, stop - at)) + "\n");
          sought.push_back(std::string_view::npos);
          at = lf + 1;
        }
        longestRun = std::max(longestRun, count);
      }
    } inRuns;
    EXPECT_TRUE(forEachLine(*file, 'L', inRuns, [] {}));
    EXPECT_TRUE(closeText(*file));
    ASSERT_EQ(inRuns.bad, "") << "round " << round;
    ASSERT_EQ(inRuns.lines, lines) << "round " << round;
    ASSERT_EQ(inRuns.sought, sought) << "round " << round;
#if defined(__SSE2__)
    // Where the loop finds runs, it hands them out whole.
    EXPECT_GT(inRuns.longestRun, 1u) << "round " << round;
#endif
  }
}

// Lines written together come out as each written on its own would: every
// line end, LF or CR LF, as CR LF, any other CR as data, across windows.
TEST_F(TextFileTest, LinesWrittenTogetherAreLinesWrittenOneByOne) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::string lines;
    std::vector<std::string> bodies;
    const std::size_t count = 1 + random() % 400;
    for (std::size_t i = 0; i < count; ++i) {
      std::string body;
      for (std::size_t n = random() % 40; n-- > 0;) body += "ab\r\0"[random() % 4];
      if (!body.empty() && body.back() == '\r') body += 'b';
      lines += body + (random() % 2 == 0 ? "\n" : "\r\n");
      bodies.push_back(body);
    }
    fake.files.clear();
    Writer* together = openText("together", modeAppendText);
    Writer* alone = openText("alone", modeAppendText);
    ASSERT_NE(together, nullptr);
    ASSERT_NE(alone, nullptr);
    const std::string lead(random() % 4096, 'f');  // where in the window the lines begin
    writeBytes(*together, lead);
    writeBytes(*alone, lead);
    writeLines(*together, lines);
    for (const std::string& body : bodies) writeLine(*alone, body);
    EXPECT_TRUE(closeText(*together));
    EXPECT_TRUE(closeText(*alone));
    ASSERT_EQ(fake.files["together"], fake.files["alone"]) << "round " << round;
  }
}

TEST_F(TextFileTest, ReadsInTransfersThatStayInsideBlocksAndStopAtTheSize) {
  fake.files["in"] = std::string(10000, 'a');
  readAll("in");
  // The last read asks for the bytes left, and nothing is asked past them.
  const std::vector<FakeSystem::Transfer> expected = {
      {Call::readFile, 0, 4096}, {Call::readFile, 4096, 4096}, {Call::readFile, 8192, 1808}};
  EXPECT_EQ(fake.transfers, expected);
}

// Both passes of a source as the merge makes them: the label pass, a
// rewind, the copy pass, and the size check that follows it.
struct PassesCase {
  const char* what;
  std::string bytes;
  std::vector<FakeSystem::Transfer> reads;
  int seeks;
};

TEST_F(TextFileTest, TwoPassesMakeTheTransfersOfTheDesignAndNoMore) {
  const std::string block(4095, 'x');
  const std::vector<PassesCase> cases = {
      {"empty", "", {}, 0},
      {"small, ends in a line end", "L1:\n\tjmp L1\n", {{Call::readFile, 0, 12}}, 0},
      {"small, no final line end", "x\nL1:", {{Call::readFile, 0, 5}}, 0},
      {"small, ends in a CR", "L1:\r", {{Call::readFile, 0, 4}}, 0},
      {"one whole block", block + "\n", {{Call::readFile, 0, 4096}}, 0},
      {"a CR LF split by the block end", block + "\r\nL2:\n",
       {{Call::readFile, 0, 4096}, {Call::readFile, 4096, 5}, {Call::readFile, 0, 4096}, {Call::readFile, 4096, 5}}, 1},
      {"large",  std::string(10000, 'L'),
       {{Call::readFile, 0, 4096}, {Call::readFile, 4096, 4096}, {Call::readFile, 8192, 1808},
        {Call::readFile, 0, 4096}, {Call::readFile, 4096, 4096}, {Call::readFile, 8192, 1808}}, 1},
  };
  for (const PassesCase& c : cases) {
    fake.files["in"] = c.bytes;
    fake.transfers.clear();
    fake.calls.clear();
    Reader* file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    std::vector<std::string> labelPass;
    EXPECT_TRUE(forEachLineStartingWith(*file, 'L', [&](std::string_view body, bool) { labelPass.emplace_back(body); }));
    ASSERT_TRUE(rewind(*file)) << c.what;
    // The second pass as the merge takes it: the buffer's lines in turn,
    // then the line the buffer does not end, then a line too long for it.
    std::string copied;
    EXPECT_TRUE(forEachLine(*file, 'L', [&](std::string_view body, bool ended, std::size_t, std::size_t) {
      copied.append(body).append(ended ? "\n" : "");
    }));
    std::string lfOnly = c.bytes;
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
    EXPECT_TRUE(copied == lfOnly) << c.what;
    EXPECT_TRUE(keptItsSize(*file)) << c.what;
    EXPECT_FALSE(file->failed) << c.what;
    EXPECT_TRUE(closeText(*file)) << c.what;
    EXPECT_EQ(fake.transfers, c.reads) << c.what;
    EXPECT_EQ(fake.calls[Call::seekFile], c.seeks) << c.what;
    EXPECT_EQ(fake.calls[Call::fileSize], 2) << c.what << ": one size at open, one after the second pass";
    EXPECT_EQ(fake.calls[Call::openFile] + fake.calls[Call::closeFile], 2) << c.what;
  }
}

TEST_F(TextFileTest, RewindOfASmallFileMakesNoSystemCall) {
  for (std::string bytes : {std::string("one\r\ntwo\r\n"), std::string("no line end"), std::string(4096, 'f')}) {
    fake.files["in"] = bytes;
    Reader* file = openText("in", modeReadText);
    ASSERT_NE(file, nullptr);
    std::vector<std::string> first = readLines(*file);
    int seeks = fake.calls[Call::seekFile], reads = fake.calls[Call::readFile];
    ASSERT_TRUE(rewind(*file));
    EXPECT_EQ(fake.calls[Call::seekFile], seeks);
    EXPECT_EQ(readLines(*file), first);
    EXPECT_EQ(fake.calls[Call::readFile], reads);
    EXPECT_TRUE(closeText(*file));
  }
}

TEST_F(TextFileTest, RewindAfterALongFileSeeksToTheStart) {
  fake.files["in"] = std::string(5000, 'q') + "\nend\n";
  Reader* file = openText("in", modeReadText);
  ASSERT_NE(file, nullptr);
  std::vector<std::string> first = readLines(*file);
  int seeks = fake.calls[Call::seekFile];
  ASSERT_TRUE(rewind(*file));
  EXPECT_EQ(fake.calls[Call::seekFile], seeks + 1);
  EXPECT_EQ(readLines(*file), first);
  EXPECT_TRUE(closeText(*file));
}

TEST_F(TextFileTest, RewindThatTheSystemRefusesFails) {
  fake.files["in"] = std::string(5000, 'q');
  Reader* file = openText("in", modeReadText);
  ASSERT_NE(file, nullptr);
  readLines(*file);
  fake.failOn[Call::seekFile] = fake.calls[Call::seekFile] + 1;
  EXPECT_FALSE(rewind(*file));
  EXPECT_TRUE(file->failed);
  EXPECT_FALSE(closeText(*file));
}

TEST_F(TextFileTest, AppendWritesWindowsUpToBlockBoundaries) {
  fake.files["out"] = std::string(100, 'o');
  Writer* file = openText("out", modeAppendText);
  ASSERT_NE(file, nullptr);
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "ab\n";  // 12000 bytes on disk
  writeText(*file, text);
  // Only full windows that needed room for another byte have gone out.
  EXPECT_EQ(fake.files["out"].size(), 8192u);
  const std::vector<FakeSystem::Transfer> beforeClose = {{Call::writeFile, 100, 3996}, {Call::writeFile, 4096, 4096}};
  EXPECT_EQ(fake.transfers, beforeClose);
  EXPECT_TRUE(closeText(*file));
  const std::vector<FakeSystem::Transfer> all = {
      {Call::writeFile, 100, 3996}, {Call::writeFile, 4096, 4096}, {Call::writeFile, 8192, 3908}};
  EXPECT_EQ(fake.transfers, all);
  std::string expected = std::string(100, 'o');
  for (int i = 0; i < 3000; ++i) expected += "ab\r\n";
  EXPECT_EQ(fake.files["out"], expected);
}

// Bytes put in place: at every room left in a window, around the bytes
// asked for, the place is given exactly where all of them fit, and where
// it is refused nothing is written, so that the caller's writes carry on
// the text unbroken.
TEST_F(TextFileTest, BytesPutInPlaceLandWhereTheRoomWasOrAreRefusedWhole) {
  constexpr std::size_t more = 20;
  const std::string before = "ab";
  for (std::size_t room = 0; room <= before.size() + more + 2; ++room) {
    SCOPED_TRACE("room " + std::to_string(room));
    fake.files.erase("out");
    fake.transfers.clear();
    Writer* file = openText("out", modeAppendText);
    ASSERT_NE(file, nullptr);
    const std::string fill(4096 - room, 'f');
    writeBytes(*file, fill);
    std::string expected = fill;
    std::size_t left = room;  // in the current window
    for (std::size_t put = 0; put <= 3; ++put) {
      char* at = writeBytesWithRoom(*file, before, more);
      const std::string mine = std::string(put, 'p') + "!";
      EXPECT_EQ(at != nullptr, before.size() + more <= left) << "left " << left;
      if (at != nullptr) {
        // The place may be written up to `more` bytes on; only what placed
        // takes goes out.
        std::fill(at, at + more, 'z');
        std::copy(mine.begin(), mine.end(), at);
        placed(*file, at + mine.size());
      } else {
        writeBytes(*file, before);
        writeBytes(*file, mine);
      }
      expected += before + mine;
      const std::size_t wrote = before.size() + mine.size();
      left = wrote <= left ? left - wrote : 4096 - (wrote - left);
    }
    EXPECT_TRUE(closeText(*file));
    EXPECT_EQ(fake.files["out"], expected);
  }
}

TEST_F(TextFileTest, WritesOnlyLfAsCrLf) {
  Writer* file = openText("new", modeAppendText);  // created
  ASSERT_NE(file, nullptr);
  writeText(*file, std::string("a\rb\r\nc\0\x1a", 8));
  writeText(*file, "");
  writeText(*file, "tail");
  EXPECT_TRUE(closeText(*file));
  EXPECT_EQ(fake.files["new"], std::string("a\rb\r\r\nc\0\x1atail", 13));
}

TEST_F(TextFileTest, AFullWindowWithoutAFollowingByteWaitsForClose) {
  Writer* file = openText("out", modeAppendText);
  ASSERT_NE(file, nullptr);
  writeText(*file, std::string(4096, 'w'));
  EXPECT_TRUE(fake.transfers.empty());
  writeText(*file, "x");
  EXPECT_EQ(fake.files["out"], std::string(4096, 'w'));
  EXPECT_TRUE(closeText(*file));
  EXPECT_EQ(fake.files["out"], std::string(4096, 'w') + "x");
}

// After a failed or short transfer nothing more reaches the file, even
// where later writes would succeed: the file is its old bytes plus a clean
// prefix, never text with a block cut out of its middle.
struct WriteFailureCase {
  const char* what;
  int failingWrite;
  std::uint32_t shortBy;  // the failing write still puts all but this many
  std::string kept;
};

TEST_F(TextFileTest, AFailedOrShortWriteEndsTheWritingForGood) {
  const std::string text = std::string(4096, 'a') + std::string(4096, 'b') + std::string(4096, 'c') + "d";
  const std::vector<WriteFailureCase> cases = {
      {"first write fails", 1, 4096, "old"},
      {"first write short", 1, 96, "old" + std::string(3997, 'a')},
      {"second write fails", 2, 4096, "old" + std::string(4093, 'a')},
      {"last write, at close, short", 4, 1, "old" + text.substr(0, 3 * 4096)},
  };
  for (const WriteFailureCase& c : cases) {
    fake.files["out"] = "old";
    fake.transfers.clear();
    fake.calls.clear();
    fake.failOn[Call::writeFile] = c.failingWrite;
    fake.shortWriteBy = c.shortBy;
    Writer* file = openText("out", modeAppendText);
    ASSERT_NE(file, nullptr);
    writeText(*file, text);
    EXPECT_EQ(file->failed, c.failingWrite < 4) << c.what;
    EXPECT_FALSE(closeText(*file)) << c.what;
    EXPECT_TRUE(fake.files["out"] == c.kept) << c.what << ": " << fake.files["out"].size() << " bytes";
    EXPECT_EQ(fake.calls[Call::writeFile], c.failingWrite) << c.what << ": no write after the failed one";
    // A caller that goes on, as the merge never does, lets the output go.
    releaseOutput();
  }
}

TEST_F(TextFileTest, WritesLandAtTheEndThatAnotherWriterMoved) {
  fake.files["out"] = "old";
  fake.after = [this](Call kind, int n) {
    if (kind == Call::writeFile && n == 1) fake.files["out"] += "FOREIGN";
  };
  Writer* file = openText("out", modeAppendText);
  ASSERT_NE(file, nullptr);
  writeText(*file, std::string(4093, 'a') + "bb");
  EXPECT_TRUE(closeText(*file));
  // The windows stay as they were: 4093 bytes to the block end, then the rest.
  EXPECT_EQ(fake.files["out"], "old" + std::string(4093, 'a') + "FOREIGN" + "bb");
}

TEST_F(TextFileTest, AFailedCloseIsReported) {
  fake.failOn[Call::closeFile] = 1;
  Writer* file = openText("out", modeAppendText);
  ASSERT_NE(file, nullptr);
  writeText(*file, "x\n");
  EXPECT_FALSE(closeText(*file));
  EXPECT_EQ(fake.files["out"], "x\r\n");
  // Its own handle is closed; the output's guard holds the file on, for the
  // undo of the stop that follows, until it lets the file go.
  EXPECT_TRUE(fake.isOpen("out"));
  releaseOutput();
  EXPECT_FALSE(fake.isOpen("out"));
}

TEST_F(TextFileTest, AFailedReadEndsTheLineAndTheReadLoop) {
  fake.files["in"] = std::string(5000, 'r') + "\n";
  fake.failOn[Call::readFile] = 2;
  Reader* file = openText("in", modeReadText);
  ASSERT_NE(file, nullptr);
  std::vector<std::string> lines = readLines(*file);
  EXPECT_EQ(lines, std::vector<std::string>{std::string(4096, 'r')});
  EXPECT_TRUE(file->failed);
  EXPECT_TRUE(atEnd(*file));
  EXPECT_FALSE(closeText(*file));
}

// A source changed by someone who ignores the lock: a read that meets the
// end before the size taken at open counts as failed, and the size asked
// after the reading tells that the file grew.
TEST_F(TextFileTest, AFileCutOrGrownAfterOpenIsTold) {
  fake.files["in"] = std::string(6000, 's');
  Reader* file = openText("in", modeReadText);
  ASSERT_NE(file, nullptr);
  fake.files["in"] = "short\n";
  EXPECT_EQ(readLines(*file), (std::vector<std::string>{"short\n"}));
  EXPECT_TRUE(file->failed);
  EXPECT_FALSE(closeText(*file));

  fake.files["in"] = "two\nlines\n";
  file = openText("in", modeReadText);
  ASSERT_NE(file, nullptr);
  fake.files["in"] += "and more\n";
  EXPECT_EQ(readLines(*file), (std::vector<std::string>{"two\n", "lines\n"}));
  EXPECT_FALSE(file->failed) << "nothing past the size taken at open is read";
  EXPECT_FALSE(keptItsSize(*file));
  EXPECT_TRUE(closeText(*file));
}

TEST_F(TextFileTest, OpenFailuresHoldNothing) {
  EXPECT_EQ(openText("missing", modeReadText), nullptr);
  EXPECT_EQ(fake.files.count("missing"), 0u);
  fake.files["held"] = "x";
  fake.heldElsewhere.insert("held");
  EXPECT_EQ(openText("held", modeReadText), nullptr);
  EXPECT_EQ(openText("held", modeAppendText), nullptr);
  // Seventeen files fit, and the refused opens used no entry.
  std::vector<Writer*> open;
  for (int i = 0; i < maxOpenFiles; ++i) {
    open.push_back(openText("f" + std::to_string(i), modeAppendText));
    ASSERT_NE(open.back(), nullptr);
  }
  for (Writer* file : open) EXPECT_TRUE(closeText(*file));
}

TEST_F(TextFileTest, AFileWeHoldCannotBeOpenedTwice) {
  Writer* file = openText("out", modeAppendText);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(openText("out", modeAppendText), nullptr);
  EXPECT_TRUE(closeText(*file));
}

TEST_F(TextFileTest, EmptySourceIsAtEndAtOnceAndRewinds) {
  fake.files["in"] = "";
  Reader* file = openText("in", modeReadText);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(atEnd(*file));
  EXPECT_TRUE(rewind(*file));
  EXPECT_TRUE(atEnd(*file));
  EXPECT_TRUE(closeText(*file));
}

// The copy of a line's short pieces into the output window: at every
// length exactly the bytes given land, and nothing beside them changes.
TEST(CopyBytes, CopiesExactlyTheBytesGivenAtEveryLength) {
  for (std::size_t count = 0; count <= 40; ++count) {
    std::vector<char> from(count);
    for (std::size_t i = 0; i < count; ++i) from[i] = static_cast<char>('a' + i % 26);
    std::vector<unsigned char> window(count + 16, '#');
    detail::copyBytes(window.data() + 8, from.data(), count);
    for (std::size_t i = 0; i < window.size(); ++i) {
      const bool inside = i >= 8 && i < 8 + count;
      EXPECT_EQ(window[i], inside ? static_cast<unsigned char>(from[i - 8]) : '#') << "length " << count << ", byte " << i;
    }
  }
}

// The search for a line's end and for a sought byte: at every length and
// every place, the first such byte is found, and none where there is none;
// each stretch lives in an allocation of its own length, for the sanitizer
// build to watch the loads.
TEST(FindByte, FindsTheFirstPlaceOfTheByteAtEveryLengthAndPlace) {
  for (const unsigned char byte : {static_cast<unsigned char>('\n'), static_cast<unsigned char>(0xe9)}) {
    for (std::size_t count = 0; count <= 40; ++count) {
      std::vector<unsigned char> bytes(count, 'a');
      EXPECT_EQ(findByte(bytes.data(), bytes.data() + count, byte), nullptr) << count;
      for (std::size_t p = 0; p < count; ++p) {
        bytes[p] = byte;
        if (p + 3 < count) bytes[p + 3] = byte;  // a later one is not taken
        EXPECT_EQ(findByte(bytes.data(), bytes.data() + count, byte), bytes.data() + p) << "length " << count << ", place " << p;
        std::fill(bytes.begin(), bytes.end(), 'a');
      }
    }
  }
}

// The search for the next line that begins with a byte: only a place
// right after the byte before counts, at every length and place, the one
// right at the start included (its byte before lies just outside).
TEST(FindByte, FindsTheFirstPlaceRightAfterTheByteBefore) {
  for (std::size_t count = 0; count <= 40; ++count) {
    std::vector<unsigned char> bytes(count + 1, 'a');  // bytes[0] lies before the stretch
    const unsigned char* at = bytes.data() + 1;
    const unsigned char* end = at + count;
    EXPECT_EQ(findAfter(at, end, '\n', 'L'), nullptr) << count;
    for (std::size_t p = 0; p < count; ++p) {
      bytes[1 + p] = 'L';  // an 'L' inside a line is passed over
      EXPECT_EQ(findAfter(at, end, '\n', 'L'), nullptr) << "length " << count << ", place " << p;
      bytes[p] = '\n';
      if (p + 4 < count) bytes[1 + p + 3] = '\n', bytes[1 + p + 4] = 'L';  // a later line start is not taken
      EXPECT_EQ(findAfter(at, end, '\n', 'L'), at + p) << "length " << count << ", place " << p;
      std::fill(bytes.begin(), bytes.end(), 'a');
    }
  }
}

using TextFileDeathTest = TextFileTest;

struct FatalCase {
  const char* what;
  Call failing;
  int nth;
  bool reader;  // mode 0, or else mode 2
  const char* message;
};

TEST_F(TextFileDeathTest, OpenStopsTheRunOnTheErrorsItCannotReturn) {
  fake.files["f"] = "data\n";
  const std::vector<FatalCase> cases = {
      {"no memory for the name", Call::allocate, 1, true, "fopen: out of memory"},
      {"no memory for the buffer", Call::allocate, 2, false, "fopen: out of memory"},
      {"size unknown", Call::fileSize, 1, true, "fopen: can't get eof"},
      {"end not found", Call::seekFile, 1, false, "fopen: can't seek to eof"},
  };
  for (const FatalCase& c : cases) {
    EXPECT_EXIT(
        {
          fake.failOn[c.failing] = c.nth;
          if (c.reader) {
            openText("f", modeReadText);
          } else {
            openText("f", modeAppendText);
          }
        },
        ::testing::ExitedWithCode(255),
        "\\[stdout\\]\\[stderr\\]IO error: " + std::string(c.message) + "\r\n\\[title\\]press any key to exit")
        << c.what;
  }
}

// The misuses the merge never makes.  A mode other than 0 and 2, by its
// name or by a number, reading a writer, writing a reader and the end test
// on a writer do not compile: each file is a Reader or a Writer by type.
template <typename Mode>
constexpr bool opens = requires(Mode mode) { openText("f", mode); };
static_assert(opens<decltype(modeReadText)> && opens<decltype(modeAppendText)>);
static_assert(!opens<decltype(modeWriteText)> && !opens<decltype(modeReadData)> && !opens<decltype(modeWriteData)> &&
              !opens<decltype(modeAppendData)>);
static_assert(!opens<int>, "a mode by number, such as -1, 6 or 7");
template <typename File>
constexpr bool readable = requires(File& file, std::string& line) { readLine(file, line); };
template <typename File>
constexpr bool endTested = requires(const File& file) { atEnd(file); };
template <typename File>
constexpr bool writable = requires(File& file) { writeText(file, "x"); };
static_assert(readable<Reader> && !readable<Writer>);
static_assert(endTested<Reader> && !endTested<Writer>);
static_assert(writable<Writer> && !writable<Reader>);

// The misuses that do compile stop the run, each with its own message.
struct MisuseCase {
  const char* what;
  void (*misuse)();
  const char* message;
};

TEST_F(TextFileDeathTest, MisuseStopsTheRun) {
  const std::vector<MisuseCase> cases = {
      {"an eighteenth file",
       [] {
         for (int i = 0; i <= maxOpenFiles; ++i) openText(std::to_string(i), modeAppendText);
       },
       "fopen: too many open files"},
      {"an eighteenth file, readers and writers together",
       [] {
         for (int i = 0; i < maxOpenFiles; ++i) openText(std::to_string(i), modeAppendText);
         openText("r", modeReadText);
       },
       "fopen: too many open files"},
      {"reading a closed reader",
       [] {
         Reader* file = openText("r", modeReadText);
         closeText(*file);
         std::string line;
         readLine(*file, line);
       },
       "fgets: file not open for reading"},
      {"writing a closed writer",
       [] {
         Writer* file = openText("w", modeAppendText);
         closeText(*file);
         writeText(*file, "x");
       },
       "fputs: file not open for writing"},
      {"a second close",
       [] {
         Writer* file = openText("w", modeAppendText);
         closeText(*file);
         closeText(*file);
       },
       "fclose: file not open"},
      {"a second close of a reader",
       [] {
         Reader* file = openText("r", modeReadText);
         closeText(*file);
         closeText(*file);
       },
       "fclose: file not open"},
  };
  fake.files["r"] = "data\n";
  for (const MisuseCase& c : cases) {
    EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(255),
                "^\\[stdout\\]\\[stderr\\]IO error: " + std::string(c.message) + "\r\n\\[title\\]")
        << c.what;
  }
}

}  // namespace

// The undo of a failed run's output, as the fatal stop makes it: the bytes
// this run appended cut off, a file it created removed, and nothing done
// to a file whose end something else changed.
class OutputUndoTest : public TextFileTest {
 protected:
  // Opens "out" (as `old`, or missing), writes two windows and a bit, and
  // leaves the bytes of the last one waiting, as a stop would find them.
  Writer* openAndWrite(const std::optional<std::string>& old) {
    if (old) fake.files["out"] = *old;
    Writer* file = openText("out", modeAppendText);
    EXPECT_NE(file, nullptr);
    if (file != nullptr) writeText(*file, std::string(9000, 'x'));
    EXPECT_GE(fake.files["out"].size(), 8192u);
    return file;
  }
};

TEST_F(OutputUndoTest, TheBytesThisRunAppendedAreCutOffAndAFileItCreatedIsRemoved) {
  for (const std::optional<std::string>& old : {std::optional<std::string>{"old"}, std::optional<std::string>{}}) {
    SCOPED_TRACE(old ? "an old file" : "a file this run created");
    fake.files.erase("out");
    Writer* file = openAndWrite(old);
    ASSERT_NE(file, nullptr);
    undoOutput();
    EXPECT_EQ(fake.files.count("out"), old ? 1u : 0u);
    if (old) {
      EXPECT_EQ(fake.files["out"], *old);
    }
    undoOutput();  // once only
    EXPECT_EQ(fake.calls[Call::truncateFile], 1);
    EXPECT_EQ(fake.calls[Call::removeFile], old ? 0 : 1);
    closeText(*file);
    fake.calls.clear();
  }
}

// A removed output is held no more once the undo is over, by neither of
// its handles: on Windows the file goes only with the last of them, and
// the key wait that follows may last.  One that is only cut back stays
// held through the wait, as during the whole run.
TEST_F(OutputUndoTest, ARemovedOutputIsHeldNoMoreAndACutOneStaysHeld) {
  for (const std::optional<std::string>& old : {std::optional<std::string>{"old"}, std::optional<std::string>{}}) {
    SCOPED_TRACE(old ? "an old file, cut back" : "a file this run created, removed");
    fake.files.erase("out");
    Writer* file = openAndWrite(old);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(fake.isOpen("out"));
    undoOutput();
    EXPECT_EQ(fake.files.count("out"), old ? 1u : 0u);
    EXPECT_EQ(fake.isOpen("out"), old.has_value());
    closeText(*file);
  }
}

// Its own handle closed by a close that failed: the guard's handle still
// cuts the file back.
TEST_F(OutputUndoTest, AFailedCloseIsUndoneAllTheSame) {
  Writer* file = openAndWrite("old");
  ASSERT_NE(file, nullptr);
  fake.failOn[Call::closeFile] = 1;
  EXPECT_FALSE(closeText(*file));
  EXPECT_EQ(fake.files["out"].size(), 3u + 9000u);
  undoOutput();
  EXPECT_EQ(fake.files["out"], "old");
}

TEST_F(OutputUndoTest, AFileWhoseEndSomethingElseChangedIsLeftAsItIs) {
  struct Change {
    const char* what;
    std::function<void(std::string&)> make;
  };
  const std::vector<Change> changes = {
      {"bytes appended", [](std::string& bytes) { bytes += "FOREIGN"; }},
      {"cut", [](std::string& bytes) { bytes.resize(bytes.size() - 1); }},
  };
  for (const bool created : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) + (created ? ", a created file" : ", an old file"));
      fake.files.erase("out");
      Writer* file = openAndWrite(created ? std::nullopt : std::optional<std::string>{"old"});
      ASSERT_NE(file, nullptr);
      change.make(fake.files["out"]);
      const std::string left = fake.files["out"];
      undoOutput();
      EXPECT_TRUE(fake.files.count("out") && fake.files["out"] == left);
      closeText(*file);
    }
  }
}

// A created file that its name no longer leads to is cut to nothing, not
// removed: the file the name leads to now is someone else's.
TEST_F(OutputUndoTest, OnlyTheFileHeldIsRemoved) {
  ASSERT_NE(openAndWrite(std::nullopt), nullptr);
  fake.links["out"] = "other";
  fake.files["other"] = "theirs";
  undoOutput();
  EXPECT_EQ(fake.files["out"], "");
  EXPECT_EQ(fake.files["other"], "theirs");
}

// A signal that comes while a write is under way waits for its count:
// only then does the file end where the undo expects it, and get cut.
TEST_F(OutputUndoTest, ASignalDuringAWriteIsHeldUntilItsCountIsKnown) {
  EXPECT_EXIT(
      {
        fake.after = [&](Call kind, int n) {
          if (kind == Call::writeFile && n == 2) fake.endingSignalHandler(15);
          if (kind == Call::truncateFile) fake.consoleOut += "[cut to " + std::to_string(fake.files["out"].size()) + "]";
        };
        openAndWrite("old");
        fake.consoleOut += "[went on]";
      },
      ::testing::ExitedWithCode(115), "^\\[stdout\\]\\[cut to 3\\]\\[stderr\\]");
}

// A second signal while the write has still not come back ends the process
// at once: the file's end is not yet the one the undo expects, so the file
// is left as it is.
TEST_F(OutputUndoTest, ASecondSignalDuringAWriteEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        fake.after = [&](Call kind, int n) {
          if (kind == Call::writeFile && n == 2) {
            fake.endingSignalHandler(15);
            fake.endingSignalHandler(2);
          }
          if (kind == Call::truncateFile) fake.consoleOut += "[cut]";
        };
        openAndWrite("old");
      },
      ::testing::ExitedWithCode(102), "^\\[stdout\\]\\[stderr\\]");
}
