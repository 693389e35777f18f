// Finds, at a place in a line, every label of a set that starts there and
// is followed by a non-word byte or the end of the line.
//
// Labels are hashed by their bytes and length; a lookup extends one hash
// along the line, byte by byte, and asks the table only at the lengths that
// some label has.  The cost of a lookup grows with the longest label, never
// with the number of labels, and the index holds one slot per label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_scan.h"

namespace merge {

class LabelIndex {
 public:
  // `labels` must outlive the index; equal labels share one id (the index
  // of their first occurrence in `labels`).
  explicit LabelIndex(const std::vector<std::string>& labels);

  std::size_t longest() const { return longest_; }

  // The id of `label`, which must be one of the labels indexed.
  std::uint32_t idOf(std::string_view label) const;

  // Calls found(id, length) for each distinct label that occurs at `at` in
  // `text` with an accepted right-hand boundary, shortest first.
  template <typename Found>
  void findAt(std::string_view text, std::size_t at, Found&& found) const;

 private:
  static std::uint64_t extend(std::uint64_t hash, unsigned char byte) {
    return (hash ^ byte) * 0x100000001b3ull;
  }
  std::size_t slotOf(std::uint64_t hash, std::size_t length) const {
    std::uint64_t mixed = (hash + length * 0x9e3779b97f4a7c15ull) * 0xbf58476d1ce4e5b9ull;
    return static_cast<std::size_t>(mixed >> shift_);
  }
  static constexpr std::uint64_t seed = 0xcbf29ce484222325ull;

  const std::vector<std::string>& labels_;
  std::vector<std::uint32_t> slots_;  // label id + 1, or 0 for an empty slot
  std::vector<bool> hasLength_;       // some label has this many bytes
  std::size_t longest_ = 0;
  unsigned shift_ = 63;
};

template <typename Found>
void LabelIndex::findAt(std::string_view text, std::size_t at, Found&& found) const {
  std::size_t reach = text.size() - at < longest_ ? text.size() - at : longest_;
  std::uint64_t hash = seed;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t length = 1; length <= reach; ++length) {
    hash = extend(hash, static_cast<unsigned char>(text[at + length - 1]));
    if (!hasLength_[length]) continue;
    std::size_t after = at + length;
    if (after < text.size() && isWordChar(static_cast<unsigned char>(text[after]))) continue;
    for (std::size_t slot = slotOf(hash, length);; slot = (slot + 1) & mask) {
      std::uint32_t entry = slots_[slot];
      if (entry == 0) break;
      const std::string& label = labels_[entry - 1];
      if (label.size() == length && text.compare(at, length, label) == 0) {
        found(entry - 1, length);
        break;
      }
    }
  }
}

}  // namespace merge
