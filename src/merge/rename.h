// Giving every label of one source a new name unique across the run, and
// rewriting each line so that definitions and references use it.
//
// A new name is the label, 'R' and a decimal number.  Labels are renamed
// longest first (stable among equal lengths), each pair replacing every
// occurrence that is followed by a non-word byte or the end of the line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_index.h"

namespace merge {

struct RenamePair {
  std::string oldName;
  std::string newName;
  bool operator==(const RenamePair&) const = default;
};

// The same labels, longest first; equal lengths keep their order.
std::vector<std::string> orderLabels(std::vector<std::string> labels);

// orderLabels of the list reversed, in place: labels in the order of their
// definitions become the table order, as collectLabels and orderLabels
// would give it, without turning the list round first.
void orderDefinitions(std::vector<std::string>& labels);

// The renaming table of one source: pair k renames ordered label k to the
// label, 'R' and the number first + k.  New names are made when needed, so
// the table holds each label's bytes once.
class RenameTable {
 public:
  RenameTable(std::vector<std::string> ordered, std::int64_t first);
  RenameTable(const RenameTable&) = delete;
  RenameTable& operator=(const RenameTable&) = delete;

  // The table of another source, built in the blocks this one holds, so
  // that a run takes its largest blocks once.  Empties the labels it takes.
  void reset(std::vector<std::string>& ordered, std::int64_t first);

  std::size_t size() const { return index_.size(); }
  std::string_view oldName(std::size_t k) const { return index_.label(k); }
  std::string newName(std::size_t k) const;
  RenamePair pair(std::size_t k) const { return {std::string(oldName(k)), newName(k)}; }

 private:
  friend void rewriteLine(std::string& line, RenameTable& table, std::size_t firstL);
  void rewriteFrom(std::string& line, std::size_t firstL);

  void groupPairs();
  // rewriteLine with a queue of the pairs to apply, for every line.
  [[gnu::noinline]] void rewriteQueued(std::string& line, std::size_t firstL);
  // The first pair above k whose label is that of `firstPair`, or noPair.
  static constexpr std::uint32_t noPair = 0xffffffffu;
  std::uint32_t nextPairOfLabel(std::uint32_t firstPair, std::uint32_t k) const;

  // What a new name adds to its label: "R" and the pair's number.
  struct Suffix {
    char bytes[24];
    std::string_view make(std::int64_t number);
  };

  // The mark of a label that holds an 'R': only such a pair can have
  // overlaps, so only such a pair needs the general pass.
  static constexpr std::uint8_t mayOverlap = 1;

  std::int64_t first_;
  bool completable_ = false;  // some label holds 'R' and a digit
  std::vector<std::uint32_t> firstOf_;  // the first pair with the same label
  std::vector<std::uint8_t> marks_;     // each pair's mark in the index
  LabelIndex index_;  // holds the labels, in table order
  // The pairs of each label defined more than once, ascending: group g owns
  // groupPairs_[groupStart_[g] .. groupStart_[g + 1]).  Empty when every
  // label is defined once.
  std::vector<std::uint32_t> groupOf_;
  std::vector<std::uint32_t> groupStart_;
  std::vector<std::uint32_t> groupPairs_;
  // The pairs that have overlaps, ascending, and the overlap lengths of the
  // i-th of them: overlaps_[overlapStart_[i] .. overlapStart_[i + 1]).
  std::vector<std::uint32_t> overlapPairs_;
  std::vector<std::uint32_t> overlapStart_;
  std::vector<std::uint32_t> overlaps_;
  // Work space of rewriteLine, kept to spare allocations per line.
  std::vector<std::uint32_t> queue_;
  std::vector<std::size_t> insertions_;
  std::string rewritten_;
};

RenameTable numberLabels(std::vector<std::string> ordered, std::int64_t first);

// `line` with every occurrence of oldName that findWord accepts replaced by
// newName, found as if each search began again at index 0.  newName must be
// oldName followed by word characters other than 'L', as new names are.
std::string replaceWord(std::string_view line, std::string_view oldName, std::string_view newName);

// Applies every pair of the table in table order, each to the result of the
// one before.  No 'L' of the line comes before index `firstL`, npos when it
// has none (as textio::readLineFinding tells), so the search for labels can
// start there.
inline void rewriteLine(std::string& line, RenameTable& table, std::size_t firstL = 0) {
  // Most lines hold no 'L': they are told apart here, without a call.
  if (firstL < line.size()) table.rewriteFrom(line, firstL);
}

inline std::string_view RenameTable::Suffix::make(std::int64_t number) {
  // Two digits at a time, from a table, as this runs for every renamed
  // occurrence.  Numbers are never negative: the counter starts at 0 and
  // only grows.
  static constexpr auto pairs = [] {
    std::array<char, 200> digits{};
    for (int i = 0; i < 100; ++i) {
      digits[2 * i] = static_cast<char>('0' + i / 10);
      digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return digits;
  }();
  char* start = bytes + sizeof bytes;
  auto value = static_cast<std::uint64_t>(number);
  while (value >= 100) {
    const std::size_t two = 2 * (value % 100);
    value /= 100;
    start -= 2;
    start[0] = pairs[two];
    start[1] = pairs[two + 1];
  }
  if (value >= 10) {
    start -= 2;
    start[0] = pairs[2 * value];
    start[1] = pairs[2 * value + 1];
  } else {
    *--start = static_cast<char>('0' + value);
  }
  *--start = 'R';
  return {start, static_cast<std::size_t>(bytes + sizeof bytes - start)};
}

}  // namespace merge
