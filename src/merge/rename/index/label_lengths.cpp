/*
 * Gathers the labels' lengths in a bit set, so equal lengths count once, then derives the
 * descending list and the ranks from it.
 */
#include "merge/rename/index/label_lengths.h"

#include <algorithm>
#include <iterator>

namespace merge {

void LabelLengths::build(const LabelSet& labels) {
  bits_.assign(labels.longest() / 64 + 1, 0);
  std::fill(std::begin(shortSeconds_), std::end(shortSeconds_), 0);
  for (std::uint32_t id = 0; id < labels.size(); ++id) {
    const std::size_t length = labels.length(id);
    bits_[length >> 6] |= std::uint64_t{1} << (length & 63);
    if (length >= 2 && length < secondsBelow) {
      const std::size_t bit = length * 256 + static_cast<unsigned char>(labels.label(id)[1]);
      shortSeconds_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
  }
  lengths_.clear();
  // Taking the highest set bit of the highest word first gives descending order: lengths 3 and 70
  // come out as 70, 3.
  for (std::size_t word = bits_.size(); word-- > 0;)
    for (std::uint64_t bits = bits_[word]; bits != 0; bits &= ~(std::uint64_t{1} << (63 - std::countl_zero(bits))))
      lengths_.push_back(static_cast<std::uint32_t>(64 * word + 63 - std::countl_zero(bits)));
  above_.assign(bits_.size(), 0);
  for (std::size_t word = bits_.size() - 1; word-- > 0;)
    above_[word] = above_[word + 1] + static_cast<std::uint32_t>(std::popcount(bits_[word + 1]));
  // Comes after above_ is filled, as rank reads it; an absent length gets 0, which is also the
  // longest length's class.
  for (std::size_t n = 0; n < std::size(shortClass_); ++n) shortClass_[n] = has(n) ? rank(n) : 0;
}

}  // namespace merge
