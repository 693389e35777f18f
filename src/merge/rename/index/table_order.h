// The table order of one source's pairs and their numbers: pair k renames
// its label with the mark of first + k.  Kept per label: its first pair,
// the only one that ever replaces (point 4); and per length, the first
// pair among the labels of that length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/rename/index/label_lengths.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/prefetch.h"

namespace merge {

class TableOrder {
 public:
  // Numbers the definitions of `labels` from `first`.
  void build(const LabelSet& labels, const LabelLengths& lengths, std::int64_t first);
  // Each definition's pair, in file order, made anew, for the rooms that
  // need every pair: the set and the lengths build was given.
  std::vector<std::uint32_t> pairOfDefinitions(const LabelSet& labels, const LabelLengths& lengths) const;

  std::int64_t firstNumber() const { return first_; }
  std::int64_t numberOf(std::uint32_t pair) const { return first_ + pair; }
  std::size_t pairCount() const { return pairCount_; }
  std::uint32_t firstPair(std::uint32_t label) const { return firstPair_[label]; }
  void prefetchFirstPair(std::uint32_t label) const { prefetch(&firstPair_[label]); }
  // The first pair among the labels of `length`, which one of them has:
  // every label of that length or shorter has a pair at least this one.
  std::uint32_t firstPairOfLength(const LabelLengths& lengths, std::size_t length) const {
    return lengthFirstPair_[lengths.classOf(length)];
  }

 private:
  std::int64_t first_ = 0;
  std::size_t pairCount_ = 0;
  std::vector<std::uint32_t> firstPair_;        // by label
  std::vector<std::uint32_t> lengthFirstPair_;  // by length class
};

}  // namespace merge
