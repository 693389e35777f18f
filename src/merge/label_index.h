// Finds, at a place in a line, every label of a set that starts there and
// is followed by a non-word byte or the end of the line.
//
// Labels are hashed by their bytes and length; a lookup extends one hash
// along the line, byte by byte, and asks the table only at the lengths that
// some label has.  The cost of a lookup grows with the longest label, never
// with the number of labels, and the index holds one 8-byte slot per label
// (and at least as many free ones).  A slot keeps part of the label's hash beside its
// id, so that the label's bytes are read only on a likely hit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_scan.h"

namespace merge {

// `LabelOf(id)` gives the bytes of label id, for ids 0 .. count-1; the
// labels must stay where they are while the index is used.
template <typename LabelOf>
class LabelIndex {
 public:
  // Equal labels share one id, that of the first of them; `firstOf[id]`
  // receives it for every label.
  LabelIndex(std::size_t count, LabelOf labelOf, std::vector<std::uint32_t>& firstOf);

  // Calls found(id, length) for each distinct label that occurs at `at` in
  // `text` with an accepted right-hand boundary, shortest first.
  template <typename Found>
  void findAt(std::string_view text, std::size_t at, Found&& found) const;

 private:
  static std::uint64_t extend(std::uint64_t hash, unsigned char byte) { return (hash ^ byte) * 0x100000001b3ull; }
  static std::uint64_t mix(std::uint64_t hash, std::size_t length) {
    return (hash + length * 0x9e3779b97f4a7c15ull) * 0xbf58476d1ce4e5b9ull;
  }
  static std::uint64_t tagOf(std::uint64_t mixed) { return mixed & 0xffffffff00000000ull; }
  static constexpr std::uint64_t seed = 0xcbf29ce484222325ull;

  LabelOf labelOf_;
  std::vector<std::uint64_t> slots_;  // tag | (id + 1); 0 for a free slot
  std::vector<unsigned char> hasLength_;  // some label has this many bytes
  std::size_t longest_ = 0;
  unsigned shift_ = 63;
};

template <typename LabelOf>
LabelIndex<LabelOf>::LabelIndex(std::size_t count, LabelOf labelOf, std::vector<std::uint32_t>& firstOf)
    : labelOf_(labelOf) {
  std::size_t capacity = 2;
  while (capacity < 2 * count + 1) {  // at most half full: short probes
    capacity *= 2;
    --shift_;
  }
  slots_.assign(capacity, 0);
  for (std::size_t id = 0; id < count; ++id) longest_ = std::max(longest_, labelOf_(id).size());
  hasLength_.assign(longest_ + 1, 0);
  firstOf.resize(count);

  const std::size_t mask = capacity - 1;
  for (std::size_t id = 0; id < count; ++id) {
    const std::string_view label = labelOf_(id);
    hasLength_[label.size()] = 1;
    std::uint64_t hash = seed;
    for (unsigned char byte : label) hash = extend(hash, byte);
    const std::uint64_t mixed = mix(hash, label.size());
    for (std::size_t slot = static_cast<std::size_t>(mixed >> shift_);; slot = (slot + 1) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (entry == 0) {
        slots_[slot] = tagOf(mixed) | (id + 1);
        firstOf[id] = static_cast<std::uint32_t>(id);
        break;
      }
      const auto other = static_cast<std::uint32_t>(entry) - 1;
      if (tagOf(entry) == tagOf(mixed) && labelOf_(other) == label) {
        firstOf[id] = other;
        break;
      }
    }
  }
}

template <typename LabelOf>
template <typename Found>
void LabelIndex<LabelOf>::findAt(std::string_view text, std::size_t at, Found&& found) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const std::size_t rest = text.size() - at;
  const std::size_t reach = std::min(rest, longest_);
  const std::size_t mask = slots_.size() - 1;
  std::uint64_t hash = seed;
  for (std::size_t length = 1; length <= reach; ++length) {
    hash = extend(hash, bytes[length - 1]);
    // A label found here must be followed by a non-word byte or the end.
    if ((length < rest && wordChars[bytes[length]]) || !hasLength_[length]) continue;
    const std::uint64_t mixed = mix(hash, length);
    for (std::size_t slot = static_cast<std::size_t>(mixed >> shift_);; slot = (slot + 1) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (entry == 0) break;
      if (tagOf(entry) != tagOf(mixed)) continue;
      const auto id = static_cast<std::uint32_t>(entry) - 1;
      if (text.substr(at, length) == labelOf_(id)) {
        found(id, length);
        break;
      }
    }
  }
}

}  // namespace merge
