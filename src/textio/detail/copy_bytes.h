// The copy of a line's short pieces into an output window, the writes' hot
// path: a line is written in short pieces (the bytes up to a label, a new
// name's run, a line without a label), so up to 32 bytes are copied by
// loads and stores that overlap in place of a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace textio::detail {

// The first and the last sizeof(Word) of `count` bytes, sizeof(Word) <=
// count <= 2 sizeof(Word), copied as two words (both loaded before either
// is stored).
template <typename Word>
void copyEnds(unsigned char* to, const char* from, std::size_t count) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + count - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + count - sizeof(Word), &tail, sizeof(Word));
}

// Sixteen bytes, as one load and one store.
struct Bytes16 {
  unsigned char bytes[16];
};

// Copies `count` bytes between buffers that do not overlap; every access
// stays inside the `count` bytes.
[[gnu::always_inline]] inline void copyBytes(unsigned char* to, const char* from, std::size_t count) {
  if (count > 32) {
    std::memcpy(to, from, count);
  } else if (count >= 16) {
    copyEnds<Bytes16>(to, from, count);
  } else if (count >= 8) {
    copyEnds<std::uint64_t>(to, from, count);
  } else if (count >= 4) {
    copyEnds<std::uint32_t>(to, from, count);
  } else if (count > 0) {
    // One to three bytes: the first, the middle and the last cover them.
    to[0] = static_cast<unsigned char>(from[0]);
    to[count / 2] = static_cast<unsigned char>(from[count / 2]);
    to[count - 1] = static_cast<unsigned char>(from[count - 1]);
  }
}

}  // namespace textio::detail
