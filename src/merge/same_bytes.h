// Whether two strings of one length hold the same bytes.  Most labels are
// at most 16 bytes long, and their comparison is a few loads that overlap
// in place of a call: every load stays inside the `count` bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace merge {

inline bool sameBytes(const char* a, const char* b, std::size_t count) {
  if (count > 16) return std::memcmp(a, b, count) == 0;
  if (count >= 8) {
    std::uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&a1, a + count - 8, 8);
    std::memcpy(&b1, b + count - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  if (count >= 4) {
    std::uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 4);
    std::memcpy(&b0, b, 4);
    std::memcpy(&a1, a + count - 4, 4);
    std::memcpy(&b1, b + count - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  // One to three bytes: the first, the middle and the last cover them.
  return count == 0 || (a[0] == b[0] && a[count / 2] == b[count / 2] && a[count - 1] == b[count - 1]);
}

}  // namespace merge
