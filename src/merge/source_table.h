// The renaming table of one source, made from its label set between the
// two passes, in arrays of its own: each label's first pair, the lengths
// labels have and where their pairs begin, which bytes labels hold, the
// links between labels that end or begin one another, and, where new names
// can complete labels, every pair of each label and the labels that hold
// each run.  (Words as in rename_rule.h.)
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "merge/label_set.h"

namespace merge {

class SourceTable {
 public:
  static constexpr std::uint32_t none = LabelSet::none;

  // Numbers the labels of `labels` from `first`: pair k of the table order
  // renames its label with the run of first + k.
  void build(const LabelSet& labels, std::int64_t first);

  // The number of the first pair, and of pair k.
  std::int64_t firstNumber() const { return first_; }
  std::int64_t numberOf(std::uint32_t pair) const { return first_ + pair; }
  std::size_t pairCount() const { return pairCount_; }
  // The label's first pair: the one that takes its occurrences (point 4).
  std::uint32_t firstPair(std::uint32_t label) const { return firstPair_[label]; }

  // Lengths.
  bool hasLength(std::size_t n) const { return n < hasLength_.size() * 64 && ((hasLength_[n >> 6] >> (n & 63)) & 1); }
  const std::vector<std::uint32_t>& lengths() const { return lengths_; }  // those labels have, longest first
  // The first pair among the labels of `length`, which one of them has.
  std::uint32_t firstPairOfLength(std::size_t length) const;

  // Bytes: a stretch that is a label holds only bytes that labels hold.
  // Each byte's class tells, in one look, whether labels hold it, whether
  // it is a word byte and whether it is an 'L', as the scan of a piece asks.
  static constexpr std::uint8_t classL = 1, classWordInLabels = 2, classOtherInLabels = 4;
  const std::uint8_t* byteClasses() const { return byteClass_; }

  // True when `prefix` is reached from `label` along the links to each
  // label's longest proper prefix that is a label and is followed in it by
  // a non-word byte, within a few steps.  Links are kept only for labels of
  // more than 16 bytes, so false tells nothing: the caller then compares
  // every byte.
  bool beginsWith(std::uint32_t label, std::uint32_t prefix) const;

  // Suffix links and the chains they make, made when first asked for.
  void prepareChains(const LabelSet& labels);
  // The label's longest proper suffix that is a label, or none.
  std::uint32_t suffix(std::uint32_t label) const { return suffix_[label]; }
  // The longest label of the chain from `label` (itself, its suffix, the
  // suffix's suffix, ...) of at most `length` bytes, or none.
  std::uint32_t longestInChainAtMost(std::uint32_t label, std::size_t length, const LabelSet& labels) const;

  // Completions: some label holds a run ('R' and a digit).
  bool completable() const { return completable_; }
  // The label's pairs, ascending.
  std::span<const std::uint32_t> pairsOf(std::uint32_t label) const {
    return {pairsOf_.data() + pairStart_[label], pairStart_[label + 1] - pairStart_[label]};
  }
  // A label that holds the run of a number: its 'R' at `at`, the digits
  // followed by a non-word byte or the label's end.
  struct Holder {
    std::uint32_t pair;   // whose number the run is
    std::uint32_t label;
    std::uint32_t at;
    // The holder ends with the run, and what comes before the run is the
    // end of the label of `pair`: where that label's occurrence gets the
    // run, the holder's bytes follow without a comparison.
    bool follows = false;
  };
  // The labels that hold the run of pair `pair`'s number.
  std::span<const Holder> holdersOf(std::uint32_t pair) const;
  bool anyHolds(std::uint32_t pair) const { return !holdersOf(pair).empty(); }

 private:
  std::int64_t first_ = 0;
  std::size_t pairCount_ = 0;
  std::vector<std::uint32_t> firstPair_;
  std::vector<std::uint64_t> hasLength_;       // bit n: some label has n bytes
  std::vector<std::uint32_t> lengths_;         // longest first
  std::vector<std::uint32_t> lengthsAbove_;    // by word of hasLength_: the lengths in the words above it
  // The place in lengths_ of a length that labels have: how many lengths
  // are longer.
  std::uint32_t lengthClass(std::size_t n) const {
    const std::uint64_t longer = hasLength_[n >> 6] & ~((std::uint64_t{2} << (n & 63)) - 1);
    return lengthsAbove_[n >> 6] + static_cast<std::uint32_t>(std::popcount(longer));
  }
  std::vector<std::uint32_t> lengthFirstPair_;  // by place in lengths_
  std::uint8_t byteClass_[256] = {};
  std::vector<std::uint32_t> prefix_;  // empty when no label has such a prefix
  bool chainsReady_ = false;
  std::vector<std::uint32_t> suffix_;
  // Jump pointers along the chains (skew-binary: a node's jump skips 2^k - 1
  // links), so that the longest label of a chain within a length is found
  // in O(log) steps.
  std::vector<std::uint32_t> depth_, jump_;
  bool completable_ = false;
  std::vector<std::uint32_t> pairStart_, pairsOf_;
  std::vector<Holder> holders_;  // by pair
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
