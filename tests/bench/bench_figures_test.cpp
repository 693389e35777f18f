// How the benchmark reduces paired runs to a figure, how it marks the
// trees where the program is slower than another build, and what it holds
// the dense trees to.
#include <gtest/gtest.h>

#include "paired.h"
#include "tree_run.h"
#include "trees.h"

namespace {

// Checks how the benchmark sums up and judges its runs, on made-up figures, so nothing is timed.
// tree() builds a finished set of figures around a chosen ratio to another build, and dense()
// recasts it for the dense shape around a chosen ratio to the floor. The figures then go to
// printTrees, whose captured standard output is searched for marks and verdicts, or to treeAims,
// whose targets and met flags are compared.
TEST(Spread, MedianAndRangeOfOddAndEvenCounts) {
  const bench::Spread odd = bench::spread({3, 1, 2});
  EXPECT_EQ(odd.median, 2);
  EXPECT_EQ(odd.low, 1);
  EXPECT_EQ(odd.high, 3);
  const bench::Spread even = bench::spread({4, 1, 3, 2});
  // With an even count the median is the mean of the two middle values once sorted: 1, 2, 3, 4
  // gives (2 + 3) / 2 = 2.5.
  EXPECT_EQ(even.median, 2.5);
  EXPECT_EQ(even.low, 1);
  EXPECT_EQ(even.high, 4);
  EXPECT_EQ(bench::spread({}).median, 0);
}

// `toOther` is the program's time over the other build's, so above 1 means slower: 1.1 makes the
// other's runs 0.3 / 1.1, about 0.27 s. The three ratios lie evenly around the argument, which is
// therefore their median.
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
  // GoogleTest allows one capture of standard output at a time, so each must be fetched before the
  // next begins.
  testing::internal::CaptureStdout();
  bench::printTrees(trees, true);
  return testing::internal::GetCapturedStdout();
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(AgainstAnotherBuild, OnlyTheSlowerRowsAreMarked) {
  const std::string mixed = printed({tree(20000, 0.9), tree(80000, 1.1), tree(320000, 0.95)});
  EXPECT_EQ(count(mixed, "1.10!"), 1u) << mixed;
  EXPECT_EQ(count(mixed, "!"), 2u) << mixed;  // the row and the legend
  EXPECT_NE(mixed.find("(! the program is slower"), std::string::npos) << mixed;
}

// A ratio of exactly 1.0 is not slower. That tree's highest run is 1.1, so a mark set by the worst
// run instead of the median would show here.
TEST(AgainstAnotherBuild, NoMarkAndNoLegendWhenNoRowIsSlower) {
  const std::string faster = printed({tree(20000, 0.9), tree(80000, 1.0)});
  EXPECT_EQ(count(faster, "!"), 0u) << faster;
}

// The seconds stay as tree() set them, at 1.5 x the floor, so the verdicts tested below must
// follow the `toFloor` ratios.
bench::TreeFigures dense(std::size_t labels, double toFloor) {
  bench::TreeFigures f = tree(labels, 1);
  f.layout = {bench::TreeShape::Dense, bench::denseMiB(labels) << 20, labels};
  f.runs.toFloor = {toFloor, toFloor - 0.1, toFloor + 0.1};
  return f;
}

// The dense trees are held to their own bounds and aims, x the design floor
// and as the floor written straight that they stand for; another count of
// labels to none.
TEST(DenseTrees, HeldToTheirOwnBoundsAndAims) {
  struct Case {
    std::size_t labels;
    double toFloor;
    const char* bound;  // as the aims print it
    bool boundMet;
    const char* aim;
    bool aimMet;
    const char* verdict;  // as the table prints it
  };
  // The rows cover the three outcomes: 1.70 lies between the aim of 1.58 and the bound of 1.75,
  // 1.90 is over its bound of 1.85 and so misses both, and 1.80 is under its aim of 1.82.
  const Case cases[] = {
      {20000, 1.70, "at most 1.75 x the design floor, 1.5 x straight", true,
       "at most 1.58 x the design floor, 1.35 x straight", false, "within 1.75 x, over the 1.58 x aim"},
      {80000, 1.90, "at most 1.85 x the design floor, 1.6 x straight", false,
       "at most 1.7 x the design floor, 1.45 x straight", false, "MISSED: over 1.85 x"},
      {320000, 1.80, "at most 2.1 x the design floor, 1.8 x straight", true,
       "at most 1.82 x the design floor, 1.55 x straight", true, "aim met (1.82 x)"},
      {1280000, 2.50, "at most 2.6 x the design floor, 2.2 x straight", true,
       "at most 2.2 x the design floor, 1.9 x straight", false, "within 2.6 x, over the 2.2 x aim"},
  };
  for (const Case& c : cases) {
    const std::vector<bench::TreeAim> aims = bench::treeAims({dense(c.labels, c.toFloor)});
    ASSERT_EQ(aims.size(), 2u) << c.labels;
    EXPECT_NE(aims[0].target.find(c.bound), std::string::npos) << aims[0].target;
    EXPECT_EQ(aims[0].met, c.boundMet) << aims[0].target;
    EXPECT_NE(aims[1].target.find(c.aim), std::string::npos) << aims[1].target;
    EXPECT_TRUE(aims[1].target.starts_with("aim: ")) << aims[1].target;
    EXPECT_EQ(aims[1].met, c.aimMet) << aims[1].target;
    testing::internal::CaptureStdout();
    bench::printTrees({dense(c.labels, c.toFloor)}, false);
    const std::string table = testing::internal::GetCapturedStdout();
    EXPECT_NE(table.find(c.verdict), std::string::npos) << table;
  }
  EXPECT_TRUE(bench::treeAims({dense(50000, 1.2)}).empty());
  // A ratio of 1.2 would meet both the bound and the aim for 20000 labels, so only the cleared
  // `completed` can make them unmet.
  bench::TreeFigures failed = dense(20000, 1.2);
  failed.completed = false;
  for (const bench::TreeAim& aim : bench::treeAims({failed})) EXPECT_FALSE(aim.met) << aim.target;
}

}  // namespace
