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
  // The index refers to the labels in place, so a table stays where it is.
  RenameTable(const RenameTable&) = delete;
  RenameTable& operator=(const RenameTable&) = delete;

  std::size_t size() const { return pairs_.size(); }
  const std::string& oldName(std::size_t k) const { return pairs_[k].oldName; }
  std::string newName(std::size_t k) const;
  // Makes the new name of pair k in `into`, reusing its storage.
  void makeNewName(std::size_t k, std::string& into) const;
  RenamePair pair(std::size_t k) const { return {oldName(k), newName(k)}; }

 private:
  friend void rewriteLine(std::string& line, RenameTable& table);

  // What renaming a line needs of a pair, kept together so that a pair met
  // in a line costs one visit to memory.
  struct Pair {
    std::string oldName;
    std::uint32_t queuedOn = 0;  // the line on which it was last queued
    std::uint32_t group = 0;     // its label's pairs: groupPairs_[groupStart_[group] ..]
    std::uint32_t overlapsBegin = 0, overlapsEnd = 0;  // its slice of overlaps_
  };
  static std::vector<Pair> makePairs(std::vector<std::string>&& ordered);
  struct LabelOfPair {
    const std::vector<Pair>* pairs;
    std::string_view operator()(std::size_t k) const { return (*pairs)[k].oldName; }
  };

  std::vector<Pair> pairs_;
  std::int64_t first_;
  std::vector<std::uint32_t> firstOf_;  // the first pair with the same label
  LabelIndex<LabelOfPair> index_;
  std::vector<std::uint32_t> groupStart_;
  std::vector<std::uint32_t> groupPairs_;
  std::vector<std::uint32_t> overlaps_;
  // Work space of rewriteLine, kept to spare allocations per line.
  std::uint32_t lineNumber_ = 0;
  std::vector<std::uint32_t> queue_;
  std::vector<std::size_t> insertions_;
  std::string rewritten_;
  std::string suffixScratch_;
};

RenameTable numberLabels(std::vector<std::string> ordered, std::int64_t first);

// `line` with every occurrence of oldName that findWord accepts replaced by
// newName, found as if each search began again at index 0.  newName must be
// oldName followed by word characters other than 'L', as new names are.
std::string replaceWord(std::string_view line, std::string_view oldName, std::string_view newName);

// Applies every pair of the table in table order, each to the result of the
// one before.
void rewriteLine(std::string& line, RenameTable& table);

}  // namespace merge
