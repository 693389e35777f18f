// The tests and the fuzzer link the merge built with its assertions and the
// standard library's checks on, whatever the build type: a break that only
// an assertion or a checked index sees still fails them in a Release build.
#include <gtest/gtest.h>

#include <vector>

#include "merge/rename/labels/label_hash.h"

#if defined(NDEBUG) || !defined(_GLIBCXX_ASSERTIONS)
#error "the tests are built with assertions and the standard library's checks on"
#endif

namespace {

TEST(CheckedBuildDeathTest, TheRenamingsOwnAssertionsStopItInAnyBuildType) {
  // A hash base of 0, which no draw gives: only the assertion in the
  // library's own code (not in a header the test compiles itself) stands
  // in the way.
  EXPECT_DEATH(merge::LabelHash hash(0), "base >= 1 && base < prime");
}

}  // namespace
