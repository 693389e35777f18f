// Word characters, the right-boundary search and definition lines.
#include "merge/label_scan.h"

#include <gtest/gtest.h>

#include "support/fake_system.h"
#include "merge/knit_sources.h"
#include "harness/plain_renaming.h"
#include "support/renaming.h"
#include "textio/process/process_state.h"

namespace {

using namespace merge;

// The counter is an int so that it can reach 256 and end the loop. Bytes from 128 up are expected
// to be non-word, whatever the locale.
TEST(IsWordChar, AcceptsExactlyAsciiLettersAndDigits) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
    EXPECT_EQ(isWordChar(static_cast<unsigned char>(b)), expected) << b;
  }
}

// `at` is the index of the first match, or -1 when there is none.
struct FindCase {
  std::string text, pattern;
  std::ptrdiff_t at;
};

// A match may follow a word character but not precede one: "xL1 " matches at 1, while "L10 L1"
// passes over index 0, where '0' follows, and matches at 4. In "Lfoo:bar: x" the colon at 4 is
// followed by 'b', so the answer is 8.
TEST(FindWord, HasOnlyTheRightHandBoundary) {
  const std::vector<FindCase> cases = {
      {"xL1 ", "L1", 1},       {"L10", "L1", -1},        {"L1_0", "L1", 0},
      {"abc", "abcd", -1},     {"L1", "L1", 0},          {"L10 L1", "L1", 4},
      {"L1x L1.", "L1", 4},    {"", "L", -1},            {"LL1:", "L1", 1},
      {"L1\xc3", "L1", 0},     {"Lfoo:bar: x", ":", 8},  {"L12:x:\n", ":", 5},
      {"a:", ":", 1},          {"L1R0 L1", "L1", 5},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(plain::findWord(c.text, c.pattern), c.at) << c.text << " / " << c.pattern;
  }
}

// An empty `label` means that the line defines nothing.
struct DefinitionCase {
  std::string line;
  std::string label;
};

// The label ends at the first colon not followed by a word character, so "L12:x:" gives "L12:x"
// and "Lx:y" gives nothing.
TEST(DefinedLabel, FollowsTheDefinitionLineRule) {
  const std::vector<DefinitionCase> cases = {
      {"L5:\n", "L5"},
      {"Loop:\tmovl %eax,%ebx\n", "Loop"},
      {"L:\n", "L"},
      {"Lfoo:bar: x\n", "Lfoo:bar"},
      {"L12:x:\n", "L12:x"},
      {"\tL5:\n", ""},
      {"l5:\n", ""},
      {"Lx\n", ""},
      {"L1:", "L1"},  // last line without a newline
      {"L:", ""},     // shorter than 3 bytes
      {"Lx:y\n", ""},
      {"L_a.b$:\n", "L_a.b$"},
  };
  for (const DefinitionCase& c : cases) EXPECT_EQ(definedLabel(c.line), c.label) << c.line;
}

// Scans each source twice, once into a list and once into a reused LabelSet, and requires the two
// results to mirror each other.
class CollectLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override { textio::startProcess(merge::mergeDriver); }
  std::vector<std::string> collect(const std::string& bytes) {
    scope.fake.files["src"] = bytes;
    textio::Reader* file = textio::openText("src", textio::modeReadText);
    EXPECT_NE(file, nullptr);
    std::vector<std::string> labels = testing_support::collectLabels(*file);
    EXPECT_TRUE(textio::atEnd(*file));
    EXPECT_TRUE(textio::closeText(*file));

    // The same labels in definition order, into a set that held others.
    LabelSet set;
    // If the clear left either label behind, it would show up as an extra definition in the
    // comparison below.
    set.define("Lstale");
    set.define("L1");
    set.clear();
    file = textio::openText("src", textio::modeReadText);
    EXPECT_NE(file, nullptr);
    collectDefinitions(*file, set);
    EXPECT_TRUE(textio::closeText(*file));
    std::vector<std::string> definitions;
    // A label defined twice gives its id twice here, so repeats survive the comparison.
    for (std::uint32_t id : set.definitions()) definitions.emplace_back(set.label(id));
    EXPECT_EQ(definitions, std::vector<std::string>(labels.rbegin(), labels.rend()));
    return labels;
  }
  testing_support::ScopedFake scope;
};

TEST_F(CollectLabelsTest, ListsLabelsLastDefinitionFirst) {
  using List = std::vector<std::string>;
  EXPECT_EQ(collect(""), List{});
  EXPECT_EQ(collect("\tmovl %eax,%ebx\n# L1: in a comment\n"), List{});
  EXPECT_EQ(collect("L1:\r\nL2:\r\nL1:\r\n"), (List{"L1", "L2", "L1"}));
  // The list {"Lend", "Loop"} shows the reversed order, which the symmetric L1, L2, L1 above
  // cannot.
  EXPECT_EQ(collect("Loop:\tdecl %ecx\n\tjnz Loop\nLend:"), (List{"Lend", "Loop"}));
  // A line that begins with 'L' and defines nothing does not end the scan.
  EXPECT_EQ(collect("Lnot a definition\nL2:\n\tjmp L2\n"), List{"L2"});
  EXPECT_EQ(collect("L\nLx\nL:\n"), List{"L"});
}

TEST_F(CollectLabelsTest, EveryLabelOfASourceTooLargeForTheCachesIsDefined) {
  // So many labels that the set holds some back while it is made: every
  // one, the last ones too, is defined by the end of the scan.
  std::string source;
  // The jump lines begin with a tab, so they mention L1 without defining it again.
  for (int n = 0; n < 150000; ++n) source.append("L").append(std::to_string(n)).append(":\n\tjnz L1\n");
  const std::vector<std::string> labels = collect(source);
  // An assertion that ends the test, since front() needs a non-empty list.
  ASSERT_EQ(labels.size(), 150000u);
  EXPECT_EQ(labels.front(), "L149999");
}

}  // namespace
