// The short labels of one source: those of at most 12 bytes and no zero
// byte, as nearly every label of a real source is.  Each is one
// 16-byte slot holding its bytes and its mark's number ready to be put, so
// that the look-up of a short piece touches one slot and nothing else.  Slots come four to a
// cache line, a bucket, and a key's probe runs over whole buckets from its
// home bucket on.
//
// Why bytes alone identify a label here: a short label holds no zero byte,
// nor does a piece looked up here, so its bytes zero-padded to 12 tell its
// length too, and two such strings are the same exactly where their padded
// bytes are.  The home bucket comes from the label set's keyed
// placement (labels/label_hash.h), so chosen labels crowd a bucket no more
// than they crowd the label set.
//
// Memory: 64 bytes a bucket, a bucket for every three short labels.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "merge/rename/index/label_lengths.h"
#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/prefetch.h"
#include "merge/rename/rename_rule.h"

namespace merge {

class ByteClasses;
class TableOrder;

class ShortLabels {
 public:
  static constexpr std::size_t longest = 12;

  // The bytes of a short string as the slots hold them: the first eight,
  // and those from 8 on, zero-padded; and, beyond 8 bytes, the last eight,
  // which the keyed hash takes.
  struct Key {
    std::uint64_t head = 0;
    std::uint32_t tail = 0;
    std::uint64_t last = 0;
  };

  // The key of the `count` bytes at `bytes`, 1 <= count <= longest; reads
  // only those bytes.  Always in line with the second pass's loop: a call
  // hands the key back through memory, and reading it back whole waits
  // until the stores that wrote it in parts have landed.
  [[gnu::always_inline]] static Key keyOf(const char* bytes, std::size_t count) {
    assert(count >= 1 && count <= longest);
    Key key;
    if (count >= 8) {
      key.head = load64(bytes);
      if (count > 8) {
        key.last = load64(bytes + count - 8);
        key.tail = static_cast<std::uint32_t>(key.last >> (8 * (16 - count)));
      }
    } else if (count >= 4) {
      // Two loads that overlap: the bytes they share are the same.
      key.head = load32(bytes) | (std::uint64_t{load32(bytes + count - 4)} << (8 * (count - 4)));
    } else {
      const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i); };
      key.head = byte(0) | byte(count / 2) | byte(count - 1);
    }
    return key;
  }

  // Makes the slots of `labels`' short labels, each with the number of its
  // first pair; `classes` tells the bytes labels hold, and `lengths` the
  // lengths they have (which it keeps).
  void build(const LabelSet& labels, const TableOrder& order, const ByteClasses& classes,
             const LabelLengths& lengths);
  bool empty() const { return bucketCount_ == 0; }
  std::size_t size() const { return count_; }  // the short labels

  // The bucket a short string's probe begins at, under the set's keyed
  // placement.
  [[gnu::always_inline]] std::uint32_t homeOf(const LabelSet& labels, const Key& key, std::size_t count) const {
    // Up to 8 bytes the set's key is the bytes themselves, beyond it NH
    // over the first and the last eight (LabelHash::key).
    const std::uint64_t hashed = count <= 8 ? key.head : labels.hash().nh(key.head, key.last);
    const std::uint64_t h = labels.hash().placed(hashed, count);
    return static_cast<std::uint32_t>(((h >> 32) * bucketCount_) >> 32);
  }
  // Where the piece of the 'L' at text[from] ends, the piece a short one
  // with no inner boundary where a label could end (LabelLengths::mayBe),
  // that ends at a boundary: such a piece takes a mark at its end alone,
  // that of the label it is.  Else 0.  No other 'L' may come before the
  // piece's end (the line's one 'L', or a piece of one 'L' whose end the
  // caller knows).  The word bytes are looked at eight at a time: where one of
  // them is a byte no label holds, the piece ends there, not at a boundary,
  // and takes no mark, as the slots then tell (no label holds the bytes
  // looked up).
  [[gnu::always_inline]] std::size_t pieceEnd(std::string_view text, std::size_t from) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t to = from + 1;
    // Eight bytes at a time where the line holds them, then one at a time.
    for (int words = 0; words < 2 && to + 8 <= size; ++words) {
      const int run = firstStop(load64(text.data() + to));
      to += static_cast<std::size_t>(run);
      if (run < 8) goto found;
    }
    while (to < size && to - from <= longest && wordChars[bytes[to]] && bytes[to] != 'L') ++to;
  found:
    // A non-word byte that labels hold goes on with the piece, but for a
    // zero byte: a piece that holds one may be a label that the slots do
    // not hold (isShort), so it is left to the general way.
    while (to < size && to - from <= longest && held_[bytes[to]] && bytes[to] != 0) {
      if (!wordChars[bytes[to]] && lengths_->mayBe(text.data() + from, to - from)) return 0;
      ++to;
    }
    if (to - from > longest || (to < size && held_[bytes[to]]) || !isBoundary(text, to)) return 0;
    return to;
  }
  // For the second pass: the length of the piece of word bytes alone from
  // text[from] on, 'L's among them, where it is short and ends at a byte
  // that no label holds and is a boundary (else 0), and its home bucket.
  // Where no new name completes a label, the longest label ending there,
  // if the whole piece is one, is that piece (the one-boundary piece).
  [[gnu::always_inline]] std::uint8_t readyWhole(const LabelSet& labels, std::string_view text, std::size_t from,
                                                 std::uint32_t& bucket) const {
    const std::size_t size = text.size();
    std::size_t to = from + 1;
    if (to + 16 <= size) {
      const int first = firstStop(load64(text.data() + to), false);
      to += static_cast<std::size_t>(first < 8 ? first : 8 + firstStop(load64(text.data() + to + 8), false));
    } else {
      while (to < size && wordChars[static_cast<unsigned char>(text[to])]) ++to;
    }
    if (to - from > longest || (to < size && held_[static_cast<unsigned char>(text[to])]) || !isBoundary(text, to))
      return 0;
    bucket = homeOf(labels, keyOf(text.data() + from, to - from), to - from);
    return static_cast<std::uint8_t>(to - from);
  }
  // For the second pass: where text[from] is its line's one 'L', the
  // length of its short piece (else 0), and then the piece's home bucket.
  [[gnu::always_inline]] std::uint8_t ready(const LabelSet& labels, std::string_view text, std::size_t from,
                                            std::uint32_t& bucket) const {
    const std::size_t to = pieceEnd(text, from);
    if (to == 0) return 0;
    bucket = homeOf(labels, keyOf(text.data() + from, to - from), to - from);
    return static_cast<std::uint8_t>(to - from);
  }

  // Asks for the home bucket ahead of its look-up.
  void prefetch(std::uint32_t bucket) const { merge::prefetch(&buckets_[bucket]); }
  // The mark of the short label whose key is `key`, its probe begun at
  // `bucket`, as putMark and pairOf take it; or none.
  std::uint32_t find(const Key& key, std::uint32_t bucket) const {
    assert(bucketCount_ != 0);
    for (;;) {
      for (const Slot& slot : buckets_[bucket].slots) {
        if (slot.head == key.head && slot.tail == key.tail) return slot.mark;
        // Labels begin with 'L': a slot with no bytes is free, and ends
        // the probe.
        if (slot.head == 0) return LabelSet::none;
      }
      if (++bucket == bucketCount_) bucket = 0;
    }
  }

  // Puts the mark `found` (not none) at `at`, where there is room for
  // MarkText::longest bytes, and returns the place past it; bytes past it
  // within that room may be overwritten.
  char* putMark(char* at, std::uint32_t found) const {
    if (!decimal_) return MarkText::put(at, static_cast<std::uint64_t>(first_) + found);
    // Each of the eight digits from its nibble to a byte of its own, the
    // first digit first, the leading zeros shifted out.
    std::uint64_t digits = found;
    digits = (digits | (digits << 16)) & 0x0000ffff0000ffffull;
    digits = (digits | (digits << 8)) & 0x00ff00ff00ff00ffull;
    digits = (digits | (digits << 4)) & 0x0f0f0f0f0f0f0f0full;
    const int count = found == 0 ? 1 : 8 - std::countl_zero(found) / 4;
    digits = byteSwap(digits) >> (8 * (8 - count));
    digits |= 0x3030303030303030ull >> (8 * (8 - count));
    *at = 'R';
    store64(at + 1, digits);
    return at + 1 + count;
  }
  // The pair whose mark `found` is.
  std::uint32_t pairOf(std::uint32_t found) const {
    if (!decimal_) return found;
    std::uint64_t number = 0;
    for (int shift = 28; shift >= 0; shift -= 4) number = 10 * number + ((found >> shift) & 0xf);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(number) - first_);
  }

  // The first of the eight bytes of `word` (as load64 reads them) that is
  // not a word byte or is an 'L', as the number of bytes before it; 8 where
  // there is none.  Each byte is tested in place: its high bit, then its
  // low seven bits against the ranges of digits and letters, whose sums
  // never carry into the next byte; an 'L' is a byte that x ^ 'L' makes
  // zero, and the first zero is found exactly, as a borrow only runs to
  // higher bytes.
  static int firstStop(std::uint64_t word, bool atL = true) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const auto atLeast = [](std::uint64_t low7, std::uint64_t n) { return (low7 + (0x80 - n) * ones) & high; };
    const std::uint64_t low7 = word & ~high;
    const std::uint64_t folded = (word | 0x2020202020202020ull) & ~high;
    const std::uint64_t digit = atLeast(low7, '0') & ~atLeast(low7, '9' + 1);
    const std::uint64_t letter = atLeast(folded, 'a') & ~atLeast(folded, 'z' + 1);
    const std::uint64_t isWord = (digit | letter) & ~word & high;
    const std::uint64_t notL = word ^ (ones * 'L');
    const std::uint64_t isL = (notL - ones) & ~notL & high;
    const std::uint64_t stops = (~isWord & high) | (atL ? isL : 0);
    return stops == 0 ? 8 : std::countr_zero(stops) / 8;
  }
  static std::uint64_t loadWord(const char* at) { return load64(at); }

  // Whether `label` has at most `longest` bytes and no zero byte: whether
  // it is a short label.
  static bool isShort(std::string_view label) {
    return !label.empty() && label.size() <= longest && label.find('\0') == std::string_view::npos;
  }

 private:
  // The sizeof(Word) bytes at `at`, the first the lowest, on any machine.
  template <typename Word>
  static Word load(const char* at) {
    Word word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, at, sizeof(Word));
    } else {
      for (std::size_t i = 0; i < sizeof(Word); ++i) word |= Word{static_cast<unsigned char>(at[i])} << (8 * i);
    }
    return word;
  }
  static std::uint64_t load64(const char* at) { return load<std::uint64_t>(at); }
  static std::uint32_t load32(const char* at) { return load<std::uint32_t>(at); }

  std::uint32_t markOf(std::uint32_t pair) const {
    if (!decimal_) return pair;
    const auto number = static_cast<std::uint32_t>(first_ + pair);
    const auto four = [](std::uint32_t n) { return (twoDigits[n / 100] << 8) | twoDigits[n % 100]; };
    return (four(number / 10000) << 16) | four(number % 10000);
  }
  static constexpr auto twoDigits = [] {
    std::array<std::uint32_t, 100> digits{};
    for (std::uint32_t n = 0; n < 100; ++n) digits[n] = ((n / 10) << 4) | (n % 10);
    return digits;
  }();
  static std::uint64_t byteSwap(std::uint64_t word) {
    word = ((word & 0x00ff00ff00ff00ffull) << 8) | ((word >> 8) & 0x00ff00ff00ff00ffull);
    word = ((word & 0x0000ffff0000ffffull) << 16) | ((word >> 16) & 0x0000ffff0000ffffull);
    return (word << 32) | (word >> 32);
  }
  static void store64(char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &word, 8);
    } else {
      for (int i = 0; i < 8; ++i) at[i] = static_cast<char>(word >> (8 * i));
    }
  }

  // A label's mark: where every number of the source has at most eight
  // digits, its digits a nibble each (binary-coded decimal, which no pair
  // is mistaken for, as none holds a nibble above 9 in every place: the
  // all-ones none included); else its first pair.
  struct Slot {
    std::uint64_t head;
    std::uint32_t tail;
    std::uint32_t mark;
  };
  struct alignas(64) Bucket {
    Slot slots[4];
  };
  static_assert(sizeof(Bucket) == 64);

  std::vector<Bucket> buckets_;  // at most three quarters full, so a probe ends
  std::uint32_t bucketCount_ = 0;
  std::size_t count_ = 0;
  std::array<bool, 256> held_{};  // the bytes labels hold
  const LabelLengths* lengths_ = nullptr;
  bool decimal_ = false;    // whether the marks are digits (Slot)
  std::int64_t first_ = 0;  // the number of pair 0
};

}  // namespace merge
