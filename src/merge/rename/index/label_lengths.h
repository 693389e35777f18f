// The lengths the labels of one source have: a bit for each, the lengths
// longest first, and each length's place among them (its class) in O(1).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/rename/labels/label_set.h"

namespace merge {

class LabelLengths {
 public:
  void build(const LabelSet& labels);

  bool has(std::size_t n) const { return n < bits_.size() * 64 && ((bits_[n >> 6] >> (n & 63)) & 1); }
  // Those labels have, longest first.
  const std::vector<std::uint32_t>& longestFirst() const { return lengths_; }
  // The place in longestFirst() of a length that labels have: how many
  // lengths are longer.  A rank over the bits, and a table below 64 bytes.
  std::uint32_t classOf(std::size_t n) const { return n < std::size(shortClass_) ? shortClass_[n] : rank(n); }

 private:
  std::uint32_t rank(std::size_t n) const {
    const std::uint64_t longer = bits_[n >> 6] & ~((std::uint64_t{2} << (n & 63)) - 1);
    return above_[n >> 6] + static_cast<std::uint32_t>(std::popcount(longer));
  }
  std::vector<std::uint64_t> bits_;     // bit n: some label has n bytes
  std::vector<std::uint32_t> lengths_;  // longest first
  std::vector<std::uint32_t> above_;    // by word of bits_: the lengths in the words above it
  std::uint32_t shortClass_[64] = {};
};

}  // namespace merge
