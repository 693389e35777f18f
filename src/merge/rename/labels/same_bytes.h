// Whether two strings of one length hold the same bytes.  Most labels are
// at most 16 bytes long, and their comparison is a few loads that overlap
// in place of a call: every load stays inside the `count` bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace merge {

// The first and the last sizeof(Word) of `count` bytes, sizeof(Word) <=
// count <= 2 sizeof(Word), compared as two words.
template <typename Word>
bool sameEnds(const char* a, const char* b, std::size_t count) {
  Word a0, a1, b0, b1;
  std::memcpy(&a0, a, sizeof(Word));
  std::memcpy(&b0, b, sizeof(Word));
  std::memcpy(&a1, a + count - sizeof(Word), sizeof(Word));
  std::memcpy(&b1, b + count - sizeof(Word), sizeof(Word));
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

inline bool sameBytes(const char* a, const char* b, std::size_t count) {
  if (count > 16) return std::memcmp(a, b, count) == 0;
  if (count >= 8) return sameEnds<std::uint64_t>(a, b, count);
  if (count >= 4) return sameEnds<std::uint32_t>(a, b, count);
  // One to three bytes: the first, the middle and the last cover them.
  return count == 0 || (a[0] == b[0] && a[count / 2] == b[count / 2] && a[count - 1] == b[count - 1]);
}

}  // namespace merge
