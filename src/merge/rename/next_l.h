// The next 'L' of a line, where every piece that can hold a label begins.
// Most lines end a few bytes after their one label ("\t# next"), and a
// call to memchr costs more than such a rest: a rest of 4 to 16 bytes is
// looked at as two words that overlap, every load inside the rest.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "merge/rename/inlining.h"

namespace merge {

namespace detail {

// Bit 7 of each byte of `word` that is 'L'; where the lowest byte set is,
// the first 'L' is (a borrow only ever flags a byte above a true one).
template <typename Word>
Word lBytes(Word word) {
  constexpr Word ones = static_cast<Word>(~Word{0}) / 0xff;
  const Word x = word ^ static_cast<Word>(ones * 'L');
  return static_cast<Word>((x - ones) & ~x & (ones * 0x80));
}

// The first 'L' among the `count` bytes at `bytes`, sizeof(Word) <= count
// <= 2 sizeof(Word), or count.
template <typename Word>
KNIT_ALWAYS_INLINE inline std::size_t firstLInEnds(const char* bytes, std::size_t count) {
  Word head, tail;
  std::memcpy(&head, bytes, sizeof(Word));
  std::memcpy(&tail, bytes + count - sizeof(Word), sizeof(Word));
  if (const Word hits = lBytes(head); hits != 0) return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  if (const Word hits = lBytes(tail); hits != 0)
    return count - sizeof(Word) + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  return count;
}

}  // namespace detail

// The place of the first 'L' in bytes[at .. size), or size.
KNIT_ALWAYS_INLINE inline std::size_t nextL(const char* bytes, std::size_t at, std::size_t size) {
  const std::size_t count = size - at;
  if constexpr (std::endian::native == std::endian::little) {
    if (count > 16) {
      const void* l = std::memchr(bytes + at, 'L', count);
      return l == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(l) - bytes);
    }
    if (count >= 8) return at + detail::firstLInEnds<std::uint64_t>(bytes + at, count);
    if (count >= 4) return at + detail::firstLInEnds<std::uint32_t>(bytes + at, count);
  } else if (count >= 4) {
    const void* l = std::memchr(bytes + at, 'L', count);
    return l == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(l) - bytes);
  }
  while (at < size && bytes[at] != 'L') ++at;
  return at;
}

}  // namespace merge
