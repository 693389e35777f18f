// Finds, at a place in a line, every label of a set that starts there and
// is followed by a non-word byte or the end of the line.
//
// Labels are hashed by their bytes and length; a lookup extends one hash
// along the line, byte by byte, and asks the table only at the lengths that
// some label has.  The cost of a lookup grows with the longest label, never
// with the number of labels.  The index keeps each label as a record (its
// id, its length, its bytes) in one block, and a table of 8-byte slots, at
// most two thirds full, each holding part of a label's hash and where its
// record is: a lookup visits one slot and, on a likely hit, one record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_scan.h"

namespace merge {

class LabelIndex {
 public:
  // Takes the labels (ids 0, 1, ... in their order), freeing each as it is
  // stored.  Equal labels share one id, that of the first of them;
  // `firstOf[id]` receives it for every label.
  LabelIndex(std::vector<std::string>&& labels, std::vector<std::uint32_t>& firstOf);

  std::size_t size() const { return recordOf_.size(); }
  std::string_view label(std::size_t id) const { return recordLabel(recordOf_[id]); }

  // Calls found(id, length) for each distinct label that occurs at `at` in
  // `text` with an accepted right-hand boundary, shortest first.
  template <typename Found>
  void findAt(std::string_view text, std::size_t at, Found&& found) const;

 private:
  struct RecordHead {
    std::uint32_t id;
    std::uint32_t length;
  };
  static std::uint64_t extend(std::uint64_t hash, unsigned char byte) { return (hash ^ byte) * 0x100000001b3ull; }
  static std::uint64_t mix(std::uint64_t hash, std::size_t length) {
    return (hash + length * 0x9e3779b97f4a7c15ull) * 0xbf58476d1ce4e5b9ull;
  }
  // A slot: the top 24 bits of the mixed hash, then the record's place + 1
  // in the low 40 bits; 0 for a free slot.
  static constexpr std::uint64_t placeBits = 0x000000ffffffffffull;
  static std::uint64_t tagOf(std::uint64_t mixed) { return mixed & ~placeBits; }
  static constexpr std::uint64_t seed = 0xcbf29ce484222325ull;

  RecordHead head(std::size_t place) const {
    RecordHead h;
    std::memcpy(&h, records_.data() + place, sizeof h);
    return h;
  }
  std::string_view recordLabel(std::size_t place) const {
    return {records_.data() + place + sizeof(RecordHead), head(place).length};
  }

  std::string records_;
  std::vector<std::uint64_t> recordOf_;  // the place of each id's record
  std::vector<std::uint64_t> slots_;
  std::vector<unsigned char> hasLength_;  // some label has this many bytes
  std::size_t longest_ = 0;
  unsigned shift_ = 63;
};

template <typename Found>
void LabelIndex::findAt(std::string_view text, std::size_t at, Found&& found) const {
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
      const std::size_t place = (entry & placeBits) - 1;
      const RecordHead h = head(place);
      if (h.length == length && std::memcmp(records_.data() + place + sizeof h, bytes, length) == 0) {
        found(h.id, length);
        break;
      }
    }
  }
}

}  // namespace merge
