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
  // Whether some label could be the n bytes at `stretch`: has(n), and for a
  // length below 64 some label of that length has the same second byte.  A
  // look-up that would miss is mostly told so here, without hashing the
  // stretch or probing the set.
  bool mayBe(const char* stretch, std::size_t n) const {
    if (n < 2 || n >= secondsBelow) return has(n);
    const std::size_t bit = n * 256 + static_cast<unsigned char>(stretch[1]);
    return ((shortSeconds_[bit >> 6] >> (bit & 63)) & 1) != 0;
  }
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
  static constexpr std::size_t secondsBelow = 64;  // lengths below it have their second bytes kept
  std::uint64_t shortSeconds_[secondsBelow * 256 / 64] = {};  // bit n * 256 + b: a label of n bytes has b second
};

}  // namespace merge
