// The hard sources of the benchmark's families, at sizes the plain
// renaming can still check: the program must write the reference's bytes
// on every one of them.
#include <gtest/gtest.h>

#include "families.h"
#include "support/expected_merge.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

TEST(Families, EachHardSourceMergesToTheReferenceBytes) {
  for (const bench::Family& family : bench::families()) {
    const bool counted = std::string_view(family.unit) == "labels";
    for (std::size_t size : counted ? std::vector<std::size_t>{40, 150} : std::vector<std::size_t>{700, 4096}) {
      TempDir dir;
      bench::writeTree(dir.path(), bench::familySources(family, size));
      std::array<std::string, 7> inputs;
      for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
      RunResult run = runIn(dir.path());
      ASSERT_EQ(run.status, 0) << family.name << " " << size << ": " << run.out << run.err;
      ASSERT_EQ(readBytes(dir / "gmp2.s"), expectedMerge(inputs)) << family.name << " at " << size;
    }
  }
}

}  // namespace
