// How the benchmark reduces paired runs to a figure, and how it marks the
// trees where the program is slower than another build.
#include <gtest/gtest.h>

#include "paired.h"
#include "tree_run.h"

namespace {

TEST(Spread, MedianAndRangeOfOddAndEvenCounts) {
  const bench::Spread odd = bench::spread({3, 1, 2});
  EXPECT_EQ(odd.median, 2);
  EXPECT_EQ(odd.low, 1);
  EXPECT_EQ(odd.high, 3);
  const bench::Spread even = bench::spread({4, 1, 3, 2});
  // With an even count the median is the mean of the middle two: 1, 2, 3, 4 gives (2 + 3) / 2.
  EXPECT_EQ(even.median, 2.5);
  EXPECT_EQ(even.low, 1);
  EXPECT_EQ(even.high, 4);
  EXPECT_EQ(bench::spread({}).median, 0);
}

// One finished row whose ratios agree with its times. `toOther` is the program's time over the
// other build's: at 1.1 the other takes 0.3 / 1.1, about 0.27 s, so the program is slower. The
// ratios spread 0.1 to either side, which leaves `toOther` itself as their median.
bench::TreeFigures tree(std::size_t labels, double toOther) {
  bench::TreeFigures f;
  f.layout = {bench::TreeShape::Named, 8 << 20, labels};
  f.largestMiB = 8;
  f.completed = true;
  f.peakKiB = 4096;
  f.runs.completed = f.runs.otherCompleted = true;
  f.runs.programSeconds = {0.3, 0.3, 0.3};
  f.runs.floorSeconds = {0.2, 0.2, 0.2};
  f.runs.toFloor = {1.5, 1.4, 1.6};
  f.runs.otherSeconds = {0.3 / toOther, 0.3 / toOther, 0.3 / toOther};
  f.runs.toOther = {toOther, toOther - 0.1, toOther + 0.1};
  return f;
}

std::string printed(const std::vector<bench::TreeFigures>& trees) {
  testing::internal::CaptureStdout();
  bench::printTrees(trees, true);
  return testing::internal::GetCapturedStdout();
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  // Moves on by one character, so overlapping matches would count too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(AgainstAnotherBuild, OnlyTheSlowerRowsAreMarked) {
  const std::string mixed = printed({tree(20000, 0.9), tree(80000, 1.1), tree(320000, 0.95)});
  // The mark follows the median: the 0.95 row has a ratio of 1.05 in its range and still gets
  // none.
  EXPECT_EQ(count(mixed, "1.10!"), 1u) << mixed;
  EXPECT_EQ(count(mixed, "!"), 2u) << mixed;  // the row and the legend
  EXPECT_NE(mixed.find("(! the program is slower"), std::string::npos) << mixed;
}

TEST(AgainstAnotherBuild, NoMarkAndNoLegendWhenNoRowIsSlower) {
  // A ratio of exactly 1.0 is the boundary: equal speed is not slower.
  const std::string faster = printed({tree(20000, 0.9), tree(80000, 1.0)});
  EXPECT_EQ(count(faster, "!"), 0u) << faster;
}

}  // namespace
