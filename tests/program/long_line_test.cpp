// A line of more than 4 GiB, as the program meets it in a sparse file.
#include <gtest/gtest.h>

#include <fstream>

#include "support/files.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

TEST(LongLines, APieceTheRenamingCannotHoldIsAStopThatSaysSo) {
  if (runsWindowsBuild()) GTEST_SKIP() << "a 4 GiB line is read whole into memory";
#if defined(KNIT_SANITIZED)
  GTEST_SKIP() << "a sanitized build reads 4 GiB too slowly";
#endif
  TempDir dir;
  std::array<std::string, 7> inputs = sampleInputs();
  writeInputs(dir.path(), inputs);
  // A label that holds the zero byte, then a line of 'L', 4 GiB of zeros
  // (a hole: no disk is used for it) and 'L': one piece of label bytes
  // with two 'L's, longer than the renaming's places reach.
  const fs::path first = inputPath(dir.path(), 0);
  const std::string head = std::string("L\0:\nL", 5);
  const std::uint64_t tailAt = head.size() + (std::uint64_t{1} << 32);
  {
    std::ofstream out(first, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
  }
  fs::resize_file(first, tailAt);
  {
    std::ofstream out(first, std::ios::binary | std::ios::app);
    out.write("L\n", 2);
  }
  RunResult run = runIn(dir.path());
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "knitSources: rewriteLine: line too long to rename");
}

}  // namespace
