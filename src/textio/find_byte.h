// The first place of a byte in a stretch of memory, for the searches the
// text layer makes once a line: most of them end within a line's length,
// where a library call costs more than the search.  Sixteen bytes are
// looked at a time where the processor has SSE2, and every load stays
// inside the stretch.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

// The first `byte` in [at, end), or nullptr.
inline const unsigned char* findByte(const unsigned char* at, const unsigned char* end, unsigned char byte) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
  for (; end - at >= 16; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)); hits != 0)
      return at + __builtin_ctz(static_cast<unsigned>(hits));
  }
  for (; at < end; ++at)
    if (*at == byte) return at;
  return nullptr;
#else
  return static_cast<const unsigned char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at)));
#endif
}

// The first place p in [at, end) where *p is `byte` and p[-1] is `before`,
// or nullptr; at[-1] must be readable.  This finds the next line that
// begins with a byte without stopping at each of that byte's places inside
// lines.
inline const unsigned char* findAfter(const unsigned char* at, const unsigned char* end, unsigned char before,
                                      unsigned char byte) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
  const __m128i wantedBefore = _mm_set1_epi8(static_cast<char>(before));
  for (; end - at >= 16; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(chunk, wanted), _mm_cmpeq_epi8(previous, wantedBefore));
    if (const int hits = _mm_movemask_epi8(both); hits != 0) return at + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  for (; at < end; ++at) {
    at = findByte(at, end, byte);
    if (at == nullptr) return nullptr;
    if (at[-1] == before) return at;
  }
  return nullptr;
}

}  // namespace textio
