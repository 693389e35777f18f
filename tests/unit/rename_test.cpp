// Ordering, numbering and rewriting, and the fast rewriting checked against
// the plain reference on generated lines.
#include "merge/rename/rename.h"

#include <gtest/gtest.h>

#include <random>

#include "harness/plain_renaming.h"
#include "support/renaming.h"
#include "support/routes.h"
#include "support/shown.h"

namespace {

using merge::LabelHash;
using merge::Renamer;
using plain::orderLabels;
using plain::RenamePair;
using testing_support::numberLabels;
using testing_support::pairsOf;
using testing_support::lineOnEveryRoute;
using testing_support::rewritten;
using testing_support::rewrittenAsABuffer;
using testing_support::rewrittenReadied;
using testing_support::RouteReach;
using List = std::vector<std::string>;

TEST(OrderLabels, LongestFirstAndStable) {
  const std::vector<std::pair<List, List>> cases = {
      {{"L10", "L2", "Loop", "L1"}, {"Loop", "L10", "L2", "L1"}},
      // A, B, C, D, E of lengths 2, 3, 2, 3, 2, handed over as E, D, C, B, A.
      {{"LE", "LDD", "LC", "LBB", "LA"}, {"LDD", "LBB", "LE", "LC", "LA"}},
      {{"L1", "LL1"}, {"LL1", "L1"}},
      {{"Lx", "Lx", "Lyy", "Lx"}, {"Lyy", "Lx", "Lx", "Lx"}},
      {{}, {}},
  };
  for (const auto& [labels, ordered] : cases) {
    EXPECT_EQ(orderLabels(labels), ordered);
  }
}

TEST(NumberLabels, NumbersRunOnFromTheCounter) {
  Renamer table = numberLabels(orderLabels({"L10", "L2", "Loop", "L1"}), 5);
  const std::vector<RenamePair> expected = {
      {"Loop", "LoopR5"}, {"L10", "L10R6"}, {"L2", "L2R7"}, {"L1", "L1R8"}};
  EXPECT_EQ(pairsOf(table), expected);
  EXPECT_EQ(plain::numberLabels({"Loop", "L10", "L2", "L1"}, 5), expected);
  EXPECT_EQ(pairsOf(numberLabels({"L1"}, 0)), (std::vector<RenamePair>{{"L1", "L1R0"}}));
}

TEST(NumberLabels, TableOrderFromDefinitionsInFileOrder) {
  // As the label pass records them: A, B, C, D, E of lengths 2, 3, 2, 3, 2
  // give D, B, E, C, A; a label defined twice has a pair for each definition.
  Renamer table;
  for (const char* label : {"LA", "LBB", "LC", "LDD", "LE", "LA"}) table.labels().define(label);
  table.prepareSecondPass(3);
  // Each label's first pair is where the table puts it: LDD 0, LBB 1,
  // LA 2 (its last definition first), LE 3, LC 4; LA's second is 5.
  const std::vector<std::pair<std::string, std::uint32_t>> firsts = {
      {"LDD", 0}, {"LBB", 1}, {"LA", 2}, {"LE", 3}, {"LC", 4}};
  for (const auto& [label, pair] : firsts)
    EXPECT_EQ(table.index().order.firstPair(table.labels().find(label)), pair) << label;
  EXPECT_EQ(table.index().order.pairCount(), 6u);
  EXPECT_EQ(rewritten("LA LDD LC\n", table), "LAR5 LDDR3 LCR7\n");
}

TEST(RewriteLine, AShorterLabelInsideALongerOneIsFoundWhateverTheOrderOfDefinition) {
  // LxLa takes the boundary at '_' first, so La_L, which spans it, finds
  // nothing; its suffix L, defined after it, still takes the line's end.
  Renamer table;
  for (const char* label : {"La_L", "L", "LxLa"}) table.labels().define(label);
  table.prepareSecondPass(0);
  ASSERT_EQ(pairsOf(table), (std::vector<RenamePair>{{"LxLa", "LxLaR0"}, {"La_L", "La_LR1"}, {"L", "LR2"}}));
  EXPECT_EQ(lineOnEveryRoute("LxLa_L\n", table, "LxLaR0_LR2\n"), "");
  EXPECT_EQ(plain::rewriteLine("LxLa_L\n", pairsOf(table)), "LxLaR0_LR2\n");
}

TEST(RewriteLine, OneTableRewritesLineAfterLineAsEachOnItsOwn) {
  // Each new name completes the next label, so that a line's marks pile up
  // at its end; what one line leaves in the table must not reach the next.
  const List ordered = {"LLLLLLLL", "LLLLLLR0", "LLLLR0R1", "LLR0R1R2"};
  Renamer table = numberLabels(ordered, 0);
  const std::vector<RenamePair> pairs = plain::numberLabels(ordered, 0);
  for (int round = 0; round < 2; ++round)
    for (auto label = ordered.rbegin(); label != ordered.rend(); ++label) {
      const std::string line = *label + ":\n";
      EXPECT_EQ(lineOnEveryRoute(line, table, plain::rewriteLine(line, pairs)), "") << line;
    }
  EXPECT_EQ(rewritten("LLLLLLLL:\n", table), "LLLLLLLLR0R1R2R3:\n");
}

struct RewriteCase {
  const char* what;
  List ordered;  // as orderLabels gives them
  std::int64_t first;
  std::string line;
  std::string expected;
};

TEST(RewriteLine, AppliesEveryPairLongestFirst) {
  std::vector<RewriteCase> cases = {
      {"worked example, reference", {"Loop", "L10", "L2", "L1"}, 5, "\tjnz L10\n", "\tjnz L10R6\n"},
      {"worked example, definition", {"Loop", "L10", "L2", "L1"}, 5, "L1:\n", "L1R8:\n"},
      {"longer label protects the shorter", {"LL1", "L1"}, 0, "LL1: jmp L1\n", "LL1R0: jmp L1R1\n"},
      {"'_' is a boundary", {"L1_x", "L1"}, 0, "L1_x\n", "L1R1_xR0\n"},
      {"nothing asked before", {"L1"}, 0, "XL1 \n", "XL1R0 \n"},
      {"every occurrence, comments too", {"Loop"}, 3, "Loop:\tjmp Loop # Loop\n", "LoopR3:\tjmp LoopR3 # LoopR3\n"},
      {"expressions", {"Loop"}, 0, "\tjmp (Loop - 3)\n", "\tjmp (LoopR0 - 3)\n"},
      {"other names stay", {"L1"}, 0, "\tjmp L10, L2, Lx\n", "\tjmp L10, L2, Lx\n"},
      {"no table", {}, 0, "L1: L2\n", "L1: L2\n"},
      {"defined twice: the first pair does all", {"L1", "L1"}, 4, "L1: L1\n", "L1R4: L1R4\n"},
      {"CR and end of line are boundaries", {"L1"}, 0, "jmp L1\r", "jmp L1R0\r"},
      {"label with a colon inside", {"Lfoo:bar"}, 0, "Lfoo:bar: jmp Lfoo:bar\n", "Lfoo:barR0: jmp Lfoo:barR0\n"},
      // 23, 24 and 25 bytes, of the lengths whose keys the polynomial
      // takes from prefix hashes and those whose bytes it hashes.
      {"long labels of neighbouring lengths",
       {"Labcdefghijklmnopqrstuvwx", "Labcdefghijklmnopqrstuvw", "Labcdefghijklmnopqrstuv"},
       0,
       "Labcdefghijklmnopqrstuvwx Labcdefghijklmnopqrstuvw,"
       "Labcdefghijklmnopqrstuv Labcdefghijklmnopqrstuvwxy\n",
       "LabcdefghijklmnopqrstuvwxR0 LabcdefghijklmnopqrstuvwR1,"
       "LabcdefghijklmnopqrstuvR2 Labcdefghijklmnopqrstuvwxy\n"},
      {"long labels, and names that share their start",
       {"Lcarry_out_of_the_top_limb_2", "Lcarry_out_of_the_top_limb", "Lcarry_out_of_the_top_lim"},
       7,
       "\tjc Lcarry_out_of_the_top_limb_2, Lcarry_out_of_the_top_limb_3, Lcarry_out_of_the_top_limb\n",
       "\tjc Lcarry_out_of_the_top_limbR8_2R7, Lcarry_out_of_the_top_limbR8_3, Lcarry_out_of_the_top_limbR8\n"},
      // A holder whose bytes after the mark follow from the label renamed
      // (LcR0 ends with the mark of Lc's pair, which LyyyyyyyyyLc gets), and
      // another whose mark is followed by more bytes (LdR2.e): each is
      // completed where its mark is written.
      {"completions whose holders end with the mark and go on past it",
       {"LyyyyyyyyyLc", "LxxxxxLd.e", "LxxxxxLd", "LdR2.e", "LcR0"},
       0,
       "LyyyyyyyyyLc. LxxxxxLd.e.\n",
       "LyyyyyyyyyLcR0R4. LxxxxxLdR2.eR1.\n"},
      // A replacement can complete a further occurrence inside the new name.
      {"occurrence inside a new name", {"LR0_L"}, 0, "LR0_L_L;\n", "LR0_LR0_LR0;\n"},
      // And a new name can complete a label still to come.
      {"later label made by a new name", {"LxL", "LR4"}, 4, "LxL;\n", "LxLR4R5;\n"},
      {"later label there from the start", {"LxL", "LR5"}, 4, "LxLR5 LxL\n", "LxLR5R5 LxLR4\n"},
      // The new name of LxL completes LR1_z, whose only pair came earlier.
      {"completed label whose pairs are all past", {"LR1_z", "LxL"}, 0, "jmp LxL_z\n", "jmp LxLR1_z\n"},
      {"completed label with a pair still to come", {"LR1", "LaL", "LR1"}, 0, "jmp LaL;\n", "jmp LaLR1R2;\n"},
      // Inside the new name an occurrence is followed by 'x': not accepted.
      {"occurrence inside a new name, no boundary", {"LR0_L"}, 0, "LR0_L_Lx;\n", "LR0_LR0_Lx;\n"},
      {"occurrences inside new names, one after another", {"LR0_L"}, 0, "LR0_L_L_L;\n", "LR0_LR0_LR0_LR0;\n"},
      // Where a longer label was renamed, the shorter ones inside it find a
      // mark in their way; beside it they are renamed.
      {"prefix chain", {"LLL", "LL", "L"}, 0, "LLL LL L LLLL\n", "LLLR0 LLR1 LR2 LLLLR0\n"},
      {"nested labels", {"L1_1_1", "L1_1", "L1"}, 0, "L1_1_1: L1_1\n", "L1R2_1R1_1R0: L1R2_1R1\n"},
      {"label ending in '_'", {"L1_", "L1"}, 0, "L1_ L1_x L1\n", "L1R1_R0 L1R1_x L1R1\n"},
      {"one line naming many labels", {"L10", "L11", "L0", "L1", "L2"}, 0, ".long L0,L1,L2,L10,L11\n",
       ".long L0R2,L1R3,L2R4,L10R0,L11R1\n"},
      {"a label within a run of 'L's", {"LLLL"}, 0, "LLLLLL:\n", "LLLLLLR0:\n"},
      // Found at the same place as the shorter label before it, a longer
      // label is compared only past that one if it begins with it.  Lq_r
      // and Lq make the table hold a label with a label prefix, so that
      // whether one label begins with another is asked at all.
      {"a longer label from where a shorter one was found", {"Lbacdefghi_xy", "Labcdefghi", "Lq_r", "Lq"}, 0,
       "Labcdefghi_xy\n", "LabcdefghiR1_xy\n"},
      {"a longer label that begins with one found there", {"Labcdefghi_xy", "Labcdefghi", "Lq_r", "Lq"}, 0,
       "Labcdefghi_xy\n", "LabcdefghiR1_xyR0\n"},
      // The same past the 16 bytes that a look-up compares at once: with
      // colliding hashes the label tried at the end is an anagram of the
      // stretch there, and differs from it only where the label found
      // before lies, so only a label that begins with that one may skip it.
      {"a longer label from where a long one was found", {"Labcdefghijklmnoqp_xy", "Labcdefghijklmnopq", "Lq_r", "Lq"},
       0, "Labcdefghijklmnopq_xy\n", "LabcdefghijklmnopqR1_xy\n"},
      // Again where LqR0 holds a mark, so that the look-up is the label set's.
      {"a longer label from where a long one was found, labels holding runs",
       {"Labcdefghijklmnoqp_xy", "Labcdefghijklmnopq", "Lq_r", "LqR0", "Lq"}, 0, "Labcdefghijklmnopq_xy\n",
       "LabcdefghijklmnopqR1_xy\n"},
      // A mark in a piece of one 'L' completes only labels that came before.
      {"a run held by a label, in a piece of one 'L'", {"LxR1_z", "Lx"}, 0, "jmp Lx_z Lx\n", "jmp LxR1_z LxR1\n"},
      {"labels whose bytes add up alike", {"Lab_cdefghi", "Lba_cdefghi"}, 0, "jmp Lba_cdefghi, Lab_cdefghi\n",
       "jmp Lba_cdefghiR1, Lab_cdefghiR0\n"},
      // Labels with a second 'L' of nine lengths, so that the longest at a
      // boundary comes from the automaton and the rest down its chain of
      // suffixes, found by jump pointers: the jumps must be made shorter
      // labels first, or LL.LL's mark at the end of the line is lost.
      {"a chain's jump pointers",
       {"L.xLxL.LLxx.LL", "L.LLxLx..xLLx", "LxxLLx..xxx.", "LxLx.LxxxLL", "L.x.xLLx.x", "LxxLLLxxx", "LLLL.x.", "Lx.x.",
        "LL.LL", "L.L.", "L."},
       0, "\t.long L.LL.LL.L.", "\t.long L.LL.LLR8.L.R10"},
      // Labels with a second 'L' of exactly as many lengths as are looked up
      // one by one: no automaton, and nothing read past those lengths.
      {"labels with a second 'L' of as many lengths as are looked up by length",
       {"LxxxxxxxL", "LxxxxxxL", "LxxxxxL", "LxxxxL", "LxxxL", "LxxL", "LxL", "L.", "LL"}, 0,
       "LL.LxL.LxxL.LxxxL.LxxxxL.LxxxxxL.LxxxxxxL.LxxxxxxxL",
       "LLR8.LxLR6.LxxLR5.LxxxLR4.LxxxxLR3.LxxxxxLR2.LxxxxxxLR1.LxxxxxxxLR0"},
  };
  // Where a mark is held by a label, the first scan of the completing piece
  // finds the labels ending at each boundary through the automaton (made as
  // labels with a second 'L' have more than eight lengths, here the nine
  // fillers) and the chain below the longest one: at the end, Lb.LxL is
  // shut out by B's mark inside it, and LxL from its chain takes the place.
  {
    List ordered;
    for (std::size_t ys = 26; ys >= 18; --ys) ordered.push_back(std::string("L").append(ys, 'y').append("L"));
    for (const char* label : {"Lzzzzz.Lb", "Lb.LxL", "LqR9", "LxL"}) ordered.emplace_back(label);
    cases.push_back({"a label from the chain of the longest, where a run is held", ordered, 0, "Lzzzzz.Lb.LxL\n",
                     "Lzzzzz.LbR9.LxLR12\n"});
  }
  RouteReach reach;
  for (const RewriteCase& c : cases) {
    Renamer table = numberLabels(c.ordered, c.first);
    EXPECT_EQ(lineOnEveryRoute(c.line, table, c.expected, &reach), "") << c.what;
    // The same with every stretch of more than 8 bytes hashed alike, so that
    // look-ups meet other labels and must tell them apart by their bytes.
    Renamer colliding = numberLabels(c.ordered, c.first, 1);
    EXPECT_EQ(lineOnEveryRoute(c.line, colliding, c.expected, &reach), "") << c.what << " (colliding hashes)";
    EXPECT_EQ(plain::rewriteLine(c.line, pairsOf(table)), c.expected) << c.what << " (reference)";
  }
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
}

// A longer piece of one 'L' whose end is its only boundary that may end a
// label is decided from the key ready() found, and from the label the
// look-ahead guessed for it, which is only taken once its bytes are the
// piece's: under colliding hashes, labels of the same bytes in another
// order share their slots' tags.  Pieces with another boundary that may end
// a label, or that end where no boundary is, go the general way.
TEST(ReadiedLine, ALongerPieceOfOneLIsDecidedFromItsKeyAndTheGuessChecked) {
  using testing_support::Readied;
  const std::vector<std::string> ordered = orderLabels({"Lcarry_248853", "Lcarry_248835", "Lcarry_24885",
                                                        std::string("Labcd\x01\x01\x01hijkl\x01\x01\x05", 16),
                                                        std::string("L\0zeroes_inside", 15), "La", "La.bcdefghijklmno",
                                                        "Lb.bcdefghijklmno"});
  struct LongCase {
    std::string line;
    Readied found;
  };
  const std::vector<LongCase> cases = {
      {"\tjnz\tLcarry_248853\t# next\n", Readied::longPiece},
      {"\tjnz\tLcarry_248835\t# next\n", Readied::longPiece},
      {"\tjnz\tLcarry_2488533\t# no label\n", Readied::longPiece},
      {"\tjnz\tLcarry_24885\n", Readied::shortPiece},
      {std::string("\tjmp Labcd\x01\x01\x01hijkl\x01\x01\x05\n", 22), Readied::longPiece},
      {std::string("\tjmp L\0zeroes_inside", 20), Readied::longPiece},
      {"\tjmp\tLb.bcdefghijklmno\n", Readied::longPiece},
      // "La" may end at the '.': the general way.
      {"\tjmp\tLa.bcdefghijklmno\n", Readied::generalWay},
      // 'Z' is held by no label: the piece ends there, at no boundary.
      {"\tjmp\tLcarry_248853Z\n", Readied::generalWay},
  };
  for (const std::uint64_t hashBase : {LabelHash::randomBase(), std::uint64_t{1}}) {
    Renamer table = numberLabels(ordered, 3, hashBase);
    const std::vector<RenamePair> pairs = plain::numberLabels(ordered, 3);
    std::vector<std::string> buffer, expected;
    for (const LongCase& c : cases) {
      Readied found = Readied::generalWay;
      EXPECT_EQ(rewrittenReadied(c.line, table, &found), plain::rewriteLine(c.line, pairs)) << testing_support::escaped(c.line);
      EXPECT_EQ(found, c.found) << testing_support::escaped(c.line);
    }
    // A buffer's worth, so that every line's look-up is asked for ahead
    // and its label guessed.
    for (int round = 0; round < 4; ++round)
      for (const LongCase& c : cases) {
        buffer.push_back(c.line);
        expected.push_back(plain::rewriteLine(c.line, pairs));
      }
    const std::uint64_t before = table.readiedLongPieces();
    EXPECT_EQ(rewrittenAsABuffer(buffer, table), expected) << "hash base " << hashBase;
    EXPECT_EQ(table.readiedLongPieces() - before, 4u * 6) << "hash base " << hashBase;
  }
}

// Generated labels and lines from a small alphabet, so that labels nest,
// end in shorter labels, meet at '_' and '.', and, where the alphabet has
// 'R' and digits, look like new names and are completed by them.  The
// alphabet and the hash base change with the seed: base 1 hashes every
// stretch by the sum of its bytes, so that labels of more than 8 bytes made
// of the same bytes collide.
class Generator {
 public:
  explicit Generator(unsigned seed)
      : random_(seed), alphabet_(alphabets[seed % 3]), hashBase_(seed % 4 == 0 ? 1 : LabelHash::randomBase()) {}

  std::string label() {
    std::string text = "L";
    // Now and then a long one, as labels may be any length.
    const int length = pick(0, 11) == 0 ? pick(20, 40) : pick(0, 5) == 0 ? pick(7, 10) : pick(0, 4);
    for (int i = 0; i < length; ++i) text += alphabet_[pick(0, static_cast<int>(alphabet_.size()) - 1)];
    return text;
  }

  std::string line(const List& labels, int pieces) {
    std::string text;
    for (int i = 0; i < pieces; ++i) {
      if (!labels.empty() && pick(0, 2) > 0) text += labels[pick(0, static_cast<int>(labels.size()) - 1)];
      else text += "LR01x_. :\r\t"[pick(0, 10)];
    }
    if (pick(0, 3) > 0) text += '\n';
    return text;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::uint64_t hashBase() const { return hashBase_; }

 private:
  static constexpr std::string_view alphabets[3] = {"LR01x_.", "Lx_.a", "LLLa_"};
  std::mt19937 random_;
  std::string_view alphabet_;
  std::uint64_t hashBase_;
};

TEST(RewriteLine, MatchesTheReferenceOnGeneratedInput) {
  RouteReach reach;
  for (unsigned seed = 1; seed <= 600; ++seed) {
    Generator gen(seed);
    List labels;
    int count = gen.pick(1, 12);
    for (int i = 0; i < count; ++i) labels.push_back(gen.label());  // duplicates happen
    List ordered = orderLabels(labels);
    std::int64_t first = gen.pick(0, 12);
    Renamer table = numberLabels(ordered, first, gen.hashBase());
    std::vector<RenamePair> pairs = plain::numberLabels(ordered, first);
    for (int n = 0; n < 40; ++n) {
      std::string line = gen.line(labels, gen.pick(0, 16));
      ASSERT_EQ(lineOnEveryRoute(line, table, plain::rewriteLine(line, pairs), &reach), "")
          << "seed " << seed << " line [" << line << "]";
    }
  }
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
}

TEST(RewriteLine, ATableResetForAnotherSourceMatchesTheReference) {
  // One table, rebuilt for each label set in the blocks it holds already,
  // as the merge does from one source to the next.
  Renamer table;
  RouteReach reach;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    Generator gen(seed);
    List labels;
    int count = gen.pick(0, seed % 3 == 0 ? 60 : 8);
    for (int i = 0; i < count; ++i) labels.push_back(gen.label());
    List ordered = orderLabels(labels);
    // Small numbers make new names that complete labels ("LR1" after "L"
    // renamed to "LR1"), which the grouping of repeated labels must follow.
    const std::int64_t first = seed % 5 == 0 ? gen.pick(0, 100000) : gen.pick(0, 12);
    std::vector<RenamePair> pairs = plain::numberLabels(ordered, first);
    table.clear();
    for (auto label = ordered.rbegin(); label != ordered.rend(); ++label) table.labels().define(*label);
    table.prepareSecondPass(first);
    ASSERT_EQ(pairsOf(table), pairs) << "seed " << seed;
    for (int n = 0; n < 20; ++n) {
      std::string line = gen.line(labels, gen.pick(0, 16));
      ASSERT_EQ(lineOnEveryRoute(line, table, plain::rewriteLine(line, pairs), &reach), "")
          << "seed " << seed << " line [" << line << "]";
    }
  }
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
}

TEST(RewriteLine, LabelsWithManyLsOfManyLengthsMatchTheReference) {
  // Labels that hold several 'L's and have more lengths than are looked up
  // one by one, so that the longest label at a boundary comes from the
  // automaton and the shorter ones from its chain of suffixes, with marks
  // shutting out stretches across many 'L's; some labels are suffixes and
  // prefixes of others, as in L, L.L, L.L.L.
  RouteReach reach;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::string_view alphabet = seed % 2 ? "LL._a" : "L.L_La";
    List labels;
    const int count = pick(10, 40);
    for (int i = 0; i < count; ++i) {
      std::string label = "L";
      if (pick(0, 2) == 0 && !labels.empty()) {
        // A longer label that ends with, or begins with, one before.
        const std::string& other = labels[static_cast<std::size_t>(pick(0, static_cast<int>(labels.size()) - 1))];
        label = pick(0, 1) ? label + "." + other : other + "." + label;
      } else {
        const int length = pick(0, 24);
        for (int j = 0; j < length; ++j) label += alphabet[static_cast<std::size_t>(pick(0, static_cast<int>(alphabet.size()) - 1))];
      }
      labels.push_back(label);
    }
    const List ordered = orderLabels(labels);
    const std::int64_t first = pick(0, 50);
    Renamer table = numberLabels(ordered, first, seed % 4 == 0 ? 1 : LabelHash::randomBase());
    const std::vector<RenamePair> pairs = plain::numberLabels(ordered, first);
    for (int n = 0; n < 10; ++n) {
      std::string line;
      const int pieces = pick(1, 12);
      for (int i = 0; i < pieces; ++i)
        line += pick(0, 3) ? labels[static_cast<std::size_t>(pick(0, count - 1))] : std::string(1, "L._ a"[pick(0, 4)]);
      line += '\n';
      ASSERT_EQ(lineOnEveryRoute(line, table, plain::rewriteLine(line, pairs), &reach), "")
          << "seed " << seed << " line [" << line << "]";
    }
  }
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
}

TEST(RewriteLine, APieceWithMoreMarksThanABatchWhereMarksMayBeCompleted) {
  // LzR0 holds a mark, so a piece's marks are held back until it is decided;
  // the one piece of ".long L0.L1. ... .L1099" gets 1,100 marks, more than
  // the sink hands on at once, and none of them may go out early.
  List definitions;
  for (int i = 0; i < 1100; ++i) definitions.push_back(std::string("L").append(std::to_string(i)));
  definitions.push_back("L.x");
  definitions.push_back("LzR0");
  std::string line = "\t.long ";
  for (int i = 0; i < 1100; ++i) line.append(i ? ".L" : "L").append(std::to_string(i));
  const List ordered = orderLabels(List(definitions.rbegin(), definitions.rend()));
  Renamer table = numberLabels(ordered, 0);
  RouteReach reach;
  EXPECT_EQ(lineOnEveryRoute(line, table, plain::rewriteLine(line, plain::numberLabels(ordered, 0)), &reach), "");
  EXPECT_GT(reach.pieces(merge::Route::manyL) + reach.pieces(merge::Route::completing), 0u);
}

TEST(RewriteLine, TheDefinitionHintMovesOnPastADefinitionOfALabelHoldingAColon) {
  // Lx:y's definition line is a piece that runs past its colon, so the hint
  // does not serve it; it still passes that definition, and serves the
  // lines that define the labels after it.
  Renamer table;
  for (const char* label : {"Lx:y", "L1", "L2"}) table.labels().define(label);
  table.prepareSecondPass(0);
  const std::vector<RenamePair> pairs = pairsOf(table);
  const std::vector<std::pair<std::string, std::size_t>> lines = {
      {"Lx:y:", 1}, {"\tjmp L1", 1}, {"L1:", 2}, {"\tjmp Lx:y", 2}, {"L2: jmp L2", 3}};
  for (const auto& [line, passed] : lines) {
    EXPECT_EQ(rewritten(line, table), plain::rewriteLine(line, pairs)) << line;
    EXPECT_EQ(table.hint().place(), passed) << "definitions passed after [" << line << "]";
  }
}

TEST(RewriteLine, LongLinesWithManyOccurrences) {
  Generator gen(7);
  List labels = {"Loop", "L1", "LL1", "L1_x", "LxR0", "Lx"};
  Renamer table = numberLabels(orderLabels(labels), 0);
  std::vector<RenamePair> pairs = plain::numberLabels(orderLabels(labels), 0);
  std::string line = gen.line(labels, 20000);
  EXPECT_EQ(lineOnEveryRoute(line, table, plain::rewriteLine(line, pairs)), "");
}

}  // namespace
