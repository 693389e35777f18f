// Finds, at a place in a line, every label of a set that starts there and
// is followed by a non-word byte or the end of the line.
//
// Labels live in an open-addressing table of 32-byte slots, at most two
// thirds full, each holding a label whole (up to 24 bytes; longer ones keep
// their first bytes there and the rest aside), its id, its length, a piece
// of its hash and a small mark its owner chose.  A lookup at the usual
// label therefore touches one slot, in one cache line, and no other memory.
// The hash is taken 8 bytes at a time and is asked only at the lengths
// where the line's next byte is a boundary and some label has that length:
// the cost of a lookup grows with the longest label, never with the number
// of labels.
#pragma once

#include <algorithm>
#include <bit>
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
  LabelIndex() = default;  // holds no label

  // Replaces the set with `labels` (ids 0, 1, ... in their order), emptying
  // each label as it is stored, and marks[id] for each.  Equal labels share
  // one entry, with the id and the mark of the first of them; `firstOf[id]`
  // receives that id for every label.  The blocks already held are reused.
  void rebuild(std::vector<std::string>& labels, const std::vector<std::uint8_t>& marks,
               std::vector<std::uint32_t>& firstOf);

  std::size_t size() const { return slotOf_.size(); }
  std::string_view label(std::size_t id) const;

  // Calls found(id, length, mark) for each distinct label that occurs at
  // `at` in `text` with an accepted right-hand boundary, shortest first.
  template <typename Found>
  void findAt(std::string_view text, std::size_t at, Found&& found) const;

 private:
  static constexpr std::size_t inlineBytes = 24;  // a label this long or less lives in its slot
  static constexpr std::size_t headBytes = 16;    // a longer one keeps this many there
  struct alignas(32) Slot {
    std::uint32_t ref = 0;  // id + 1; 0 for a free slot
    std::uint16_t tag = 0;  // more bits of the hash
    std::uint8_t mark = 0;
    std::uint8_t length = 0;  // the length, or longLength for a label longer than inlineBytes
    // The label's bytes, zero after its end; for a longer label its first
    // headBytes bytes, then the 8-byte place of its whole record (8-byte
    // length, bytes) in longNames_.
    unsigned char bytes[inlineBytes] = {};
  };
  static_assert(sizeof(Slot) == 32);
  static constexpr std::uint8_t longLength = 0xff;

  // Eight bytes as a little-endian number.
  static std::uint64_t word(const unsigned char* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    if constexpr (std::endian::native != std::endian::little) {
      w = 0;
      for (int i = 7; i >= 0; --i) w = (w << 8) | bytes[i];
    }
    return w;
  }
  // Where a label may lie: `bytes`, with `before` readable bytes before it
  // and `available` from it on.
  struct Span {
    const unsigned char* bytes;
    std::size_t available;
    std::size_t before;
  };
  // bytes[from .. min(from + 8, length)) as a little-endian number: read as
  // one word wherever one fits, since a copy of a variable number of bytes
  // costs a call.
  static std::uint64_t piece(const Span& span, std::size_t from, std::size_t length);

  // The hash of a label, taken over 8-byte words so that a lookup can go on
  // from one length to a longer one without starting again.
  class Hash {
   public:
    explicit Hash(const Span& span) : span_(span) {}
    // The hash of the span's first `length` bytes; the lengths asked of one
    // Hash must not decrease.
    std::uint64_t upTo(std::size_t length);

   private:
    const Span& span_;
    std::uint64_t state_ = 0x9e3779b97f4a7c15ull;
    std::size_t done_ = 0;  // whole words taken into state_
  };

  static std::uint16_t tagOf(std::uint64_t hash) { return static_cast<std::uint16_t>(hash); }
  bool holds(const Slot& slot, const Span& span, std::size_t length) const;
  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> slotOf_;  // the slot of each id's label
  std::string longNames_;  // records of the labels longer than inlineBytes
  std::vector<unsigned char> hasLength_;  // some label has this many bytes
  // What each byte is: a word byte, one that some label holds.
  static constexpr unsigned char wordByte = 1, labelByte = 2;
  unsigned char kinds_[256] = {};
  std::size_t longest_ = 0;
  unsigned shift_ = 63;
};

inline std::uint64_t LabelIndex::piece(const Span& span, std::size_t from, std::size_t length) {
  if (from >= length) return 0;
  const std::size_t left = length - from;
  if (left >= 8) return word(span.bytes + from);
  if (from + 8 <= span.available) return word(span.bytes + from) & (~0ull >> (64 - 8 * left));
  if (length + span.before >= 8) return word(span.bytes + length - 8) >> (64 - 8 * left);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < left; ++i) value |= static_cast<std::uint64_t>(span.bytes[from + i]) << (8 * i);
  return value;
}

inline std::uint64_t LabelIndex::Hash::upTo(std::size_t length) {
  constexpr std::uint64_t multiplier = 0xbf58476d1ce4e5b9ull;
  for (; done_ + 8 <= length; done_ += 8) {
    state_ = (state_ ^ word(span_.bytes + done_)) * multiplier;
    state_ ^= state_ >> 31;
  }
  const std::uint64_t tail = piece(span_, done_, length);
  std::uint64_t h = (state_ ^ tail ^ (static_cast<std::uint64_t>(length) << 56)) * 0x94d049bb133111ebull;
  return h ^ (h >> 29);
}

inline bool LabelIndex::holds(const Slot& slot, const Span& span, std::size_t length) const {
  if (length <= inlineBytes) {
    return slot.length == length && word(slot.bytes) == piece(span, 0, length) &&
           word(slot.bytes + 8) == piece(span, 8, length) && word(slot.bytes + 16) == piece(span, 16, length);
  }
  if (slot.length != longLength || std::memcmp(slot.bytes, span.bytes, headBytes) != 0) return false;
  std::uint64_t place, whole;
  std::memcpy(&place, slot.bytes + headBytes, sizeof place);
  std::memcpy(&whole, longNames_.data() + place, sizeof whole);
  return whole == length && std::memcmp(longNames_.data() + place + sizeof whole, span.bytes, length) == 0;
}

template <typename Found>
void LabelIndex::findAt(std::string_view text, std::size_t at, Found&& found) const {
  const Span span{reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, at};
  const std::size_t reach = std::min(span.available, longest_);
  const std::size_t mask = slots_.size() - 1;
  Hash hash(span);
  auto lookUp = [&](std::size_t length) {
    if (!hasLength_[length]) return;
    const std::uint64_t h = hash.upTo(length);
    for (std::size_t s = home(h);; s = (s + 1) & mask) {
      const Slot& slot = slots_[s];
      if (slot.ref == 0) return;
      if (slot.tag == tagOf(h) && holds(slot, span, length)) {
        found(slot.ref - 1, length, slot.mark);
        return;
      }
    }
  };
  // A label found here must be followed by a non-word byte or the end, and
  // no label reaches past a byte that none holds, such as a line's LF.
  constexpr unsigned char goOn = wordByte | labelByte;  // no boundary, and labels may go past it
  const std::size_t inner = std::min(reach, span.available - 1);  // lengths with a byte after them
  std::size_t length = 1;
  for (;;) {
    while (length <= inner && kinds_[span.bytes[length]] == goOn) ++length;
    if (length > inner) break;
    const unsigned char next = kinds_[span.bytes[length]];
    if (!(next & wordByte)) lookUp(length);
    if (!(next & labelByte)) return;
    ++length;
  }
  if (length == span.available && length <= reach) lookUp(length);  // a label that ends the text
}

}  // namespace merge
