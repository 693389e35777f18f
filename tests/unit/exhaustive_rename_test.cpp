// Every short line over the bytes that matter to the rule, under many
// small label sets, on every route against the plain rule.  The bytes:
// 'L' (where labels begin), 'R' and the digits 0 and 1 (which spell marks:
// the sets are numbered from 0, 1 or 10, so marks are R0, R1, R10, R11 ...),
// a word byte 'x', and the non-word bytes '.', '_', ':' and ' '.  The sets
// hold labels of one to four of those bytes, and often labels that a new
// name completes (from an 'L' of another label to its end, the mark of one
// of the set's numbers, and perhaps more), so that marks complete labels
// and completions complete further ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness/expected_merge.h"
#include "harness/plain_renaming.h"
#include "support/renaming.h"
#include "support/routes.h"

namespace {

using testing_support::lineOnEveryRoute;
using testing_support::RouteReach;
using List = std::vector<std::string>;

constexpr std::string_view bytes = "LR01x._: ";

// Whether a definition line can define `label`: it begins with 'L', and
// "label:" has no earlier colon followed by a non-word byte.
bool definable(const std::string& label) {
  return label[0] == 'L' && testing_support::definedLabels({label + ":\n"}) == List{label};
}

struct LabelSetCase {
  List definitions;  // in file order
  std::int64_t first;
};

// A set of one to four labels from the bytes above, and, in most sets,
// labels that the new names of the others complete.
LabelSetCase labelSet(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  static constexpr std::int64_t firsts[] = {0, 1, 10};
  LabelSetCase made{{}, firsts[seed % 3]};
  List& labels = made.definitions;
  const int plainCount = pick(1, 4);
  while (static_cast<int>(labels.size()) < plainCount) {
    std::string label = "L";
    for (int n = pick(0, 3); n > 0; --n) label += bytes[static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1))];
    if (definable(label)) labels.push_back(label);
  }
  for (int n = seed % 4 == 0 ? 0 : pick(1, 3); n > 0; --n) {
    const std::string& completed = labels[static_cast<std::size_t>(pick(0, static_cast<int>(labels.size()) - 1))];
    std::vector<std::size_t> ls;
    for (std::size_t j = 0; j < completed.size(); ++j)
      if (completed[j] == 'L') ls.push_back(j);
    static constexpr const char* tails[] = {"", "", ".", "_", "x", "R0", "R1"};
    // One of the numbers the set will have: it has at most 8 definitions.
    const std::string holder = completed.substr(ls[static_cast<std::size_t>(pick(0, static_cast<int>(ls.size()) - 1))]) +
                               "R" + std::to_string(made.first + pick(0, 7)) + tails[pick(0, 6)];
    if (definable(holder)) labels.push_back(holder);
  }
  // A label defined twice, now and then: two pairs, two numbers.
  if (pick(0, 4) == 0) labels.push_back(labels[static_cast<std::size_t>(pick(0, static_cast<int>(labels.size()) - 1))]);
  std::shuffle(labels.begin(), labels.end(), random);
  return made;
}

// Calls line(text) for every line of `length` bytes over `bytes` that holds an 'L'
// (a line without one holds no label and is written as it is).
template <typename Line>
void everyLineOf(std::size_t length, Line&& line) {
  std::vector<std::size_t> digits(length, 0);
  std::string text(length, bytes[0]);
  for (;;) {
    if (text.find('L') != std::string::npos) line(text);
    std::size_t d = 0;
    while (d < length && ++digits[d] == bytes.size()) digits[d] = 0, text[d] = bytes[0], ++d;
    if (d == length) return;
    text[d] = bytes[digits[d]];
  }
}

std::string shown(const LabelSetCase& set) {
  std::string text = "labels defined";
  for (const std::string& label : set.definitions) text.append(" [").append(label).append("]");
  return text + ", numbered from " + std::to_string(set.first);
}

void checkEveryLine(const LabelSetCase& set, std::size_t longest, RouteReach& reach) {
  const List ordered = plain::orderLabels(List(set.definitions.rbegin(), set.definitions.rend()));
  merge::Renamer table = testing_support::numberLabels(ordered, set.first);
  const std::vector<plain::RenamePair> pairs = plain::numberLabels(ordered, set.first);
  for (std::size_t length = 1; length <= longest; ++length) {
    bool failed = false;
    everyLineOf(length, [&](const std::string& line) {
      if (failed) return;
      const std::string differences = lineOnEveryRoute(line, table, plain::rewriteLine(line, pairs), &reach);
      if (differences.empty()) return;
      failed = true;
      ADD_FAILURE() << shown(set) << ", line [" << line << "]\n" << differences;
    });
    if (failed) return;
  }
}

TEST(ExhaustiveRename, EveryShortLineUnderHandMadeLabelSetsOnEveryRoute) {
  RouteReach reach;
  // New names that complete each other in turn, and chains.
  const std::vector<LabelSetCase> made = {
      {{"L", "LR0"}, 1},          // L gets R1: nothing completes
      {{"LR1", "L"}, 0},          // L -> LR1 completes LR1, numbered 0 ... 1
      {{"L", "LR1", "LR1R0"}, 0},
      {{"L.", "LR0.", "Lx"}, 0},
      {{"LxL", "LR1", "L_"}, 0},
      {{"L:x", "L", "LR10"}, 10},  // a label holding a colon
      {{"LL", "L", "LR11", "LLR10"}, 10},
      // Chains, whose occurrences overlap: a mark shuts out the next one.
      {{"L.L", "L"}, 0},
      {{"L", "L_L", "L.L."}, 0},
      {{"LLL", "LL", "L"}, 1},
  };
  for (const LabelSetCase& set : made) {
    checkEveryLine(set, 5, reach);
    // Again beside labels with a second 'L' of nine lengths, which no line
    // here holds: the many-'L' and the completing routes then find the
    // longest label at a boundary by the automaton, and the shorter ones
    // down its chain.
    LabelSetCase wide = set;
    for (int ys = 1; ys <= 9; ++ys) wide.definitions.push_back(std::string("L").append(static_cast<std::size_t>(ys), 'y').append("L"));
    checkEveryLine(wide, 5, reach);
    if (HasFailure()) return;
  }
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
}

TEST(ExhaustiveRename, EveryShortLineUnderGeneratedLabelSetsOnEveryRoute) {
  RouteReach reach;
  // Every line up to 4 bytes, and up to 5 for every eighth set.
  for (unsigned seed = 1; seed <= 240; ++seed) {
    checkEveryLine(labelSet(seed), seed % 8 == 0 ? 5 : 4, reach);
    if (HasFailure()) return;
  }
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
}

}  // namespace
