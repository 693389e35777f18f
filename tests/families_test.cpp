// The hard sources of the benchmark's families, at sizes the plain
// renaming can still check: the program must write the reference's bytes
// on every one of them.
#include <gtest/gtest.h>

#include "families.h"
#include "support/expected_merge.h"
#include "support/fake_merge.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

// Each family at two sizes: its tree written as the benchmark writes it,
// with the seven sources read back.
template <typename Check>
void forEachFamilyTree(Check&& check) {
  for (const bench::Family& family : bench::families()) {
    const bool counted = std::string_view(family.unit) == "labels";
    for (std::size_t size : counted ? std::vector<std::size_t>{40, 150} : std::vector<std::size_t>{700, 4096}) {
      TempDir dir;
      bench::writeTree(dir.path(), bench::familySources(family, size));
      std::array<std::string, 7> inputs;
      for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
      check(family, size, dir, inputs);
    }
  }
}

TEST(Families, EachHardSourceMergesToTheReferenceBytes) {
  forEachFamilyTree([](const bench::Family& family, std::size_t size, const TempDir& dir,
                       const std::array<std::string, 7>& inputs) {
    RunResult run = runIn(dir.path());
    ASSERT_EQ(run.status, 0) << family.name << " " << size << ": " << run.out << run.err;
    ASSERT_EQ(readBytes(dir / "gmp2.s"), expectedMerge(inputs)) << family.name << " at " << size;
  });
}

// The same trees merged in-process on every route, the routes' own
// assertions on, once with a random hash base and once with colliding
// hashes.
TEST(Families, EachHardSourceMergesToTheReferenceBytesOnEveryRoute) {
  RouteReach reach;
  forEachFamilyTree([&](const bench::Family& family, std::size_t size, const TempDir&,
                        const std::array<std::string, 7>& inputs) {
    const std::string expected = expectedMerge(inputs);
    for (const std::uint64_t hashBase : {merge::LabelHash::randomBase(), std::uint64_t{1}})
      ASSERT_EQ(mergeOnEveryRoute(inputs, expected, hashBase, &reach), "")
          << family.name << " at " << size << ", hash base " << hashBase;
  });
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
}

// The widenumbers family past what the plain renaming can check: a million
// definitions of "L" carry the counter to seven digits, so the runs written
// into the dotted line are eight bytes each.  The expected bytes follow from
// the rule by hand: in the first source the last definition takes pair 0,
// numbered 0, and renames every "L"; in the second the one "L" is numbered
// 1,000,000.  The other five sources are empty.
TEST(Families, WideNumbersAtSevenDigits) {
  constexpr std::size_t definitions = 1000000, dots = 1000;
  std::string first, renamedFirst;
  for (std::size_t i = 0; i < definitions; ++i) {
    first += "L:\n";
    renamedFirst += "LR0:\r\n";
  }
  std::string line, renamedLine;
  for (std::size_t i = 0; i < dots; ++i) {
    line += i ? ".L" : "L";
    renamedLine += i ? ".LR1000000" : "LR1000000";
  }
  TempDir dir;
  bench::writeTree(dir.path(), {first, "L:\n" + line + "\n", "", "", "", "", ""});
  RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ASSERT_TRUE(readBytes(dir / "gmp2.s") == renamedFirst + "LR1000000:\r\n" + renamedLine + "\r\n");
}

}  // namespace
