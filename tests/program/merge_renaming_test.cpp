// Renaming as whole merges show it: sources in, the merged bytes out, on
// the fake system.  Each case holds a line that a new name completes, or a
// label that a look-up must not miss, and names the line it must give.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "harness/expected_merge.h"
#include "support/fake_merge.h"

namespace {

using Sources = std::array<std::string, 7>;

// Definition lines "L0:" .. "L<count - 1>:", to carry the counter on.
std::string plainLabels(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.append("L").append(std::to_string(i)).append(":\n");
  return text;
}

struct MergeCase {
  const char* what;
  Sources sources;
  std::string line;  // a line the merge must write, its CR LF left out
};

// Each case merged on every route as the plain rule merges it, with a hash
// base drawn at random and with colliding hashes.
void expectMerges(const std::vector<MergeCase>& cases) {
  for (const MergeCase& c : cases) {
    const std::string expected = testing_support::expectedMerge(c.sources);
    ASSERT_NE(expected.find(c.line + "\r\n"), std::string::npos) << c.what << ": the case names a line of its tree";
    EXPECT_EQ(testing_support::mergeOnEveryRoute(c.sources, expected, merge::LabelHash::randomBase()), "") << c.what;
    EXPECT_EQ(testing_support::mergeOnEveryRoute(c.sources, expected, 1), "") << c.what << " (colliding hashes)";
  }
}

TEST(MergeRenaming, NewNamesThatCompleteOtherLabels) {
  const std::vector<MergeCase> cases = {
      // LLoopR99 is numbered 0, LxL 1, LR1 2: LxL's new name holds LR1 followed by ':'.
      {"a completion shorter than a length too long for the window", {"LR1:\nLLoopR99:\nLxL:\n"}, "LxLR1R2:"},
      {"the same in a reference", {"LxxxxR9:\nLR1:\nLxL:\n\tjmp LxL\n"}, "\tjmp LxLR1R2"},
      // LR4_ab, not LR9 seen after it, is the longest label a mark completes:
      // the window must reach across all of it.
      {"the longest completable label, not the last",
       {plainLabels(4), "LxxxxxL:\nLR4_ab:\nLR9:\n\tjmp LxxxxxL_ab\n"},
       "\tjmp LxxxxxLR4_abR5"},
      // The mark that completes LR9 has the digit 9: a number of the source
      // before carries it.
      {"a run of the digit 9", {plainLabels(9), "LR9:\nLxL:\n\tjmp LxL\n"}, "\tjmp LxLR9R10"},
      // LxL is numbered 4, LR4 5: LR4 reaches exactly to the window's bound.
      {"a completion as long as the window", {plainLabels(4), "LR4:\nLxL:\nLq:\nL:\nLxL;\n"}, "LxLR4R5;"},
  };
  expectMerges(cases);
}

TEST(MergeRenaming, CompletionsOnOccurrencesThatHoldMarks) {
  // In each, the second source is numbered from 10, and a mark written on an
  // occurrence that already holds marks completes a label whose bytes span
  // them.
  const std::vector<MergeCase> cases = {
      // LcccccLb's mark R10 lies in the pile at the end of LaaaaaaaaLcccccLb,
      // under the mark R11 that LcccccLbR10 gets there: the pile keeps both,
      // in order, and LbR10R11_z reads them.
      {"a pile of two runs read by a later label",
       {plainLabels(10), "LaaaaaaaaLcccccLb:\nLcccccLbR10:\nLbR10R11_z:\n\tjmp LaaaaaaaaLcccccLb_z\n"},
       "\tjmp LaaaaaaaaLcccccLbR10R11_zR12"},
      // LbR10.Lc, renamed where LxxxxxLb's mark R10 lies inside it, makes
      // LcR11 at its end: where LcR11 begins is found by walking past the
      // bytes of that mark.
      {"a completion that ends the occurrence, past a pile inside it",
       {plainLabels(10), "LbR10.Lc:\nLxxxxxLb:\nLcR11:\n\tjmp LxxxxxLb.Lc\n"}, "\tjmp LxxxxxLbR10.LcR11R12"},
      // LbR10_q reaches back into the occurrence and LcccccLbR10_z past its
      // end: the text looked at reaches as far as the farthest of them.
      {"completions reaching before the run and past it",
       {plainLabels(10), "LaaaaaaaaLcccccLb:\nLcccccLbR10_z:\nLbR10_q:\n\tjmp LaaaaaaaaLcccccLb_z\n"},
       "\tjmp LaaaaaaaaLcccccLbR10_zR11"},
  };
  expectMerges(cases);
}

TEST(MergeRenaming, SourcesThatBeginWithALabelHoldingAColon) {
  // The definition line of Lx:y is a piece that runs past its colon; every
  // definition after it is still renamed, on every route.
  const std::string source = "Lx:y:\nL1:\n\tjmp L1\nL2:\tjmp Lx:y\nLoop:\n\tjnz Loop\n";
  const std::vector<MergeCase> cases = {
      {"one source", {source}, "L2R2:\tjmp Lx:yR1"},
      {"each source", {source, source, source, source, source, source, source}, "L2R26:\tjmp Lx:yR25"},
  };
  expectMerges(cases);
  // And the definition lines after it are still met as the label pass
  // recorded them: the last source's second pass passed every definition.
  merge::Renamer renamer;
  testing_support::mergeOnFakeIn({source, source, source, source, source, source, source}, renamer);
  EXPECT_EQ(renamer.hint().place(), renamer.labels().definitions().size());
}

TEST(MergeRenaming, DefinitionLinesThatTakeMoreThanTheirOwnMark) {
  // A definition line's piece is its label, which the hint knows; yet a
  // shorter label may end inside it, or a label may follow it on the line.
  const std::vector<MergeCase> cases = {
      {"a shorter label before a '.' of the label defined", {"Lx:\nLx.y:\n\tjmp Lx.y\n"}, "LxR1.yR0:"},
      {"a shorter label before a '_' of the label defined", {"Lx_y:\nLx:\n"}, "LxR1_yR0:"},
      {"a shorter label from a second 'L' before a '.' of the label defined", {"Lx:\nLLx.y:\n"}, "LLxR1.yR0:"},
      {"a label after the one defined", {"L1:\tjmp L2\nL2:\n"}, "L1R1:\tjmp L2R0"},
  };
  expectMerges(cases);
}

TEST(MergeRenaming, LabelsALookUpMustFind) {
  const std::vector<MergeCase> cases = {
      // The label set's longest label is Lloop, defined before the shorter L1.
      {"the longest label defined first", {"Lloop:\nL1:\n\tjnz Lloop\n\tjmp L1\n"}, "\tjnz LloopR0"},
      // With colliding hashes, Lbacdefghi_xy is met where Labcdefghi was
      // found; it does not begin with Labcdefghi, so its bytes are compared.
      // Lq_r and Lq give the table a label with a label prefix at all.
      {"a longer label from where a shorter one was found, not beginning with it",
       {"Lbacdefghi_xy:\nLabcdefghi:\nLq_r:\nLq:\nLabcdefghi_xy;\n"},
       "LabcdefghiR1_xy;"},
  };
  expectMerges(cases);
}

}  // namespace
