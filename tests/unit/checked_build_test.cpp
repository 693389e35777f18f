// The tests and the fuzzer link the merge built with its assertions and the
// standard library's checks on, whatever the build type: a break that only
// an assertion or a checked index sees still fails them in a Release build.
#include <gtest/gtest.h>

#include <vector>

#include "merge/rename/routes/few_l_piece.h"
#include "merge/rename/mark_sink.h"
#include "support/renaming.h"

#if defined(NDEBUG) || !defined(_GLIBCXX_ASSERTIONS)
#error "the tests are built with assertions and the standard library's checks on"
#endif

namespace {

TEST(CheckedBuildDeathTest, TheRenamingsOwnAssertionsStopItInAnyBuildType) {
  // A few-'L' piece handed five 'L's, one more than it has room for: only
  // its assertion, in the library's own code, stands in the way.
  merge::RenameTable table = testing_support::numberLabels({"LLLLL"}, 0);
  std::vector<merge::PieceMark> space;
  merge::MarkSink sink(nullptr, [](void*, const std::vector<merge::PieceMark>&) {}, space);
  merge::FewLPiece piece;
  EXPECT_DEATH(piece.decide(table.labels(), table.index(), "LLLLL", 0, 5, sink), "count < mostLs");
}

}  // namespace
