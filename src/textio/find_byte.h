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

}  // namespace textio
