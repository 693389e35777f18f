// The benchmark's generated trees hold the shapes their names promise: in
// a named tree every line that is not a definition names a label of its
// source, each label is defined once and the definitions are spread
// evenly; a mixed tree is byte for byte the tree the benchmark has always
// timed, so that figures stay comparable across builds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness/expected_merge.h"
#include "support/spawn.h"
#include "trees.h"

namespace {

using namespace testing_support;

constexpr std::string_view definitionTail = ":\tmovl\t%eax,(%edi)";
constexpr std::string_view reference = "\tjnz\t", referenceTail = "\t# next";

struct Line {
  std::size_t offset;
  std::string text;  // without its line end
};

// The source's lines; every one must end as the source's kind says.
std::vector<Line> linesOf(const std::string& text, bool crlf) {
  std::vector<Line> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    EXPECT_NE(lf, std::string::npos) << "a last line without a line end";
    if (lf == std::string::npos) break;
    const bool hasCR = lf > start && text[lf - 1] == '\r';
    EXPECT_EQ(hasCR, crlf) << "line at " << start;
    lines.push_back({start, text.substr(start, lf - start - (hasCR ? 1 : 0))});
    start = lf + 1;
  }
  return lines;
}

void expectNamedShape(const bench::TreeLayout& layout) {
  TempDir dir;
  bench::generateTree(dir.path(), layout);
  for (std::size_t k = 0; k < 7; ++k) {
    const std::string text = readBytes(inputPath(dir.path(), k));
    const std::vector<Line> lines = linesOf(text, k % 2 == 1);
    std::set<std::string> defined;
    std::vector<std::string> named;
    std::vector<std::size_t> definitionLines, definitionOffsets;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i].text;
      if (line.starts_with('L')) {
        ASSERT_TRUE(line.ends_with(definitionTail)) << line;
        ASSERT_TRUE(defined.insert(line.substr(0, line.size() - definitionTail.size())).second) << "defined twice: " << line;
        definitionLines.push_back(i);
        definitionOffsets.push_back(lines[i].offset);
      } else {
        ASSERT_TRUE(line.starts_with(reference) && line.ends_with(referenceTail)) << "not a naming line: " << line;
        named.push_back(line.substr(reference.size(), line.size() - reference.size() - referenceTail.size()));
      }
    }
    ASSERT_EQ(defined.size(), layout.labels) << "source " << k;
    for (const std::string& label : named) ASSERT_TRUE(defined.count(label)) << "names no label of its source: " << label;
    const std::size_t spacing = layout.bytesPerFile / layout.labels;
    if (text.size() < layout.bytesPerFile + 64) {
      // Room for them all: the i-th definition is the first line at or
      // past i times the spacing.
      for (std::size_t i = 0; i < definitionOffsets.size(); ++i) {
        ASSERT_GE(definitionOffsets[i], i * spacing) << "definition " << i;
        ASSERT_LT(definitionOffsets[i], i * spacing + 64) << "definition " << i;
      }
    } else {
      // No room: a definition every other line.
      for (std::size_t i = 0; i < definitionLines.size(); ++i) ASSERT_EQ(definitionLines[i], 2 * i);
    }
  }
}

TEST(NamedTree, DefinitionsSpreadEvenlyAndEveryOtherLineNamesALabelOfTheSource) {
  expectNamedShape({bench::TreeShape::Named, 64 << 10, 300});
}

TEST(NamedTree, MoreLabelsThanTheSizeHoldsMakeTheSourceLonger) {
  expectNamedShape({bench::TreeShape::Named, 64 << 10, 5000});
  TempDir dir;
  bench::generateTree(dir.path(), {bench::TreeShape::Named, 64 << 10, 5000});
  EXPECT_GT(bench::largestSource(dir.path()), std::size_t{64 << 10});
}

TEST(NamedTree, MergesToTheReferenceBytes) {
  TempDir dir;
  bench::generateTree(dir.path(), {bench::TreeShape::Named, 16 << 10, 200});
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
  const RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(readBytes(dir / "gmp2.s") == expectedMerge(inputs));
}

TEST(MixedTree, TheBytesTheBenchmarkHasAlwaysTimed) {
  TempDir dir;
  bench::generateTree(dir.path(), {bench::TreeShape::Mixed, 64 << 10, 300});
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the seven sources in order
  for (std::size_t k = 0; k < 7; ++k)
    for (unsigned char byte : readBytes(inputPath(dir.path(), k))) hash = (hash ^ byte) * 1099511628211ull;
  EXPECT_EQ(hash, 0xcd5d89d47800503eull);
}

}  // namespace
