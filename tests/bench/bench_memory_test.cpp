// The memory shapes hold the sources their names promise, and a source's
// labels are counted as the program finds them, so that each peak is set
// against the terms of the source it was measured on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_shapes.h"

namespace {

constexpr std::size_t MiB = 1 << 20;

TEST(MemoryTerms, LabelsCountedAsTheProgramFindsThem) {
  struct Case {
    const char* source;
    std::size_t widestLine, labels, labelBytes, definitions;
  };
  const Case cases[] = {
      {"Loop:\tmovl\t%eax,(%edi)\n", 23, 1, 4, 1},
      {"Loop:\n\tjnz\tLoop\nLoop:\n", 10, 1, 4, 2},            // defined twice: one label, two definitions
      {"Lab:c\nLx:_y\n", 6, 1, 2, 1},                          // a colon before a word byte, but not `_`, defines none
      {"La:b:\tnop\nLc:d\n", 10, 1, 4, 1},                     // the first colon before a non-word byte
      {"\tLoop:\n xLend:\nloop:\n", 8, 0, 0, 0},               // only a line that starts with L
      {"L:\nL:", 3, 1, 1, 1},                                  // a last line too short to define
      {"Lend:\r\nLtop:", 7, 2, 8, 2},                          // a colon at the source's end
      {"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const bench::SourceCounts counts = bench::countSource(c.source);
    EXPECT_EQ(counts.widestLine, c.widestLine) << c.source;
    EXPECT_EQ(counts.labels, c.labels) << c.source;
    EXPECT_EQ(counts.labelBytes, c.labelBytes) << c.source;
    EXPECT_EQ(counts.definitions, c.definitions) << c.source;
  }
}

TEST(MemoryTerms, AMergeAsksWhatItsLargestSourceAsksAndTheProcess) {
  const bench::SourceCounts small = bench::countSource("Loop:\n"), large{64 * MiB, 1000, 8000, 1000};
  const double alone = bench::statedMiB({large});
  EXPECT_GT(alone, 64 + 16);
  EXPECT_EQ(bench::statedMiB({small, large, small}), alone);
  EXPECT_EQ(bench::statedMiB({large, small}), alone);
  EXPECT_EQ(bench::statedMiB({}), 16);
}

TEST(MemoryShapes, EachHoldsTheSourcesItIsNamedFor) {
  const bench::MemoryShape* longLine = bench::findMemoryShape("longline");
  ASSERT_NE(longLine, nullptr);
  {
    const std::vector<std::string> sources = longLine->sources();
    ASSERT_EQ(sources.size(), 1u);
    const bench::SourceCounts counts = bench::countSource(sources[0]);
    EXPECT_EQ(counts.widestLine, 64 * MiB + 4096);
    EXPECT_EQ(sources[0].size(), counts.widestLine) << "one line";
    EXPECT_EQ(sources[0].find('L'), std::string::npos);
  }
  const bench::MemoryShape* labelBytes = bench::findMemoryShape("labelbytes");
  ASSERT_NE(labelBytes, nullptr);
  {
    const std::vector<std::string> sources = labelBytes->sources();
    ASSERT_EQ(sources.size(), 1u);
    const bench::SourceCounts counts = bench::countSource(sources[0]);
    EXPECT_EQ(counts.labels, (std::size_t{1} << 20) + (std::size_t{1} << 15));
    EXPECT_EQ(counts.definitions, counts.labels);
    EXPECT_EQ(counts.labelBytes, 64 * counts.labels) << "labels of 64 bytes";
    EXPECT_EQ(counts.labelBytes, 66 * MiB);
  }
  const bench::MemoryShape* lineAfterLabels = bench::findMemoryShape("lineafterlabels");
  ASSERT_NE(lineAfterLabels, nullptr);
  {
    const std::vector<std::string> sources = lineAfterLabels->sources();
    ASSERT_EQ(sources.size(), 2u);
    const bench::SourceCounts labels = bench::countSource(sources[0]), line = bench::countSource(sources[1]);
    EXPECT_EQ(labels.labels, 1700000u);
    EXPECT_EQ(labels.definitions, labels.labels);
    EXPECT_LT(labels.widestLine, 64u);
    EXPECT_EQ(line.widestLine, 128 * MiB);
    EXPECT_EQ(line.labels, 0u);
  }
}

}  // namespace
