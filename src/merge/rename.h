// Giving every label of one source a new name unique across the run, and
// rewriting each line so that definitions and references use it.
//
// A new name is the label, 'R' and a decimal number.  Labels are renamed
// longest first (stable among equal lengths), each pair replacing every
// occurrence that is followed by a non-word byte or the end of the line.
#pragma once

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
  // The overlap lengths of pair k: overlaps_[overlapStart_[k] .. overlapStart_[k + 1]).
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

}  // namespace merge
