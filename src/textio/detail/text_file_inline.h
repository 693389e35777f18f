// The text layer's hot path, inline: the byte searches, the lines taken
// where they lie in a reader's buffer, the line loop built on them, and the
// writes that fit the output's window.  Only text_file.h includes this;
// nothing here is for the callers of the text layer but findByte.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

// The byte searches the text layer makes once a line: most of them end
// within a line's length, where a library call costs more than the
// search.  Sixteen bytes are looked at a time where the processor has
// SSE2, and every load stays inside the stretch.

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

namespace textio::detail {

// The copy of a line's short pieces into an output window, the writes' hot
// path: a line is written in short pieces (the bytes up to a label, a new
// name's mark, a line without a label), so up to 32 bytes are copied by
// loads and stores that overlap in place of a call.

// The first and the last sizeof(Word) of `count` bytes, sizeof(Word) <=
// count <= 2 sizeof(Word), copied as two words (both loaded before either
// is stored).
template <typename Word>
[[gnu::always_inline]] inline void copyEnds(unsigned char* to, const char* from, std::size_t count) {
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

// The line that begins at `from` in a buffer whose valid bytes end at
// `end`, when its LF lies among them: `body` is its bytes without the line
// end (LF, or CR LF) and `next` where the line after it begins.  False when
// the line runs on past `end`.
inline bool lineInBuffer(const unsigned char* buffer, std::uint32_t from, std::uint32_t end, std::string_view& body,
                         std::uint32_t& next) {
  const unsigned char* lf = findByte(buffer + from, buffer + end, '\n');
  if (lf == nullptr) return false;
  const auto lfAt = static_cast<std::uint32_t>(lf - buffer);
  // A CR right before the LF pairs with it; any other CR is data.
  const std::uint32_t stop = lfAt > from && buffer[lfAt - 1] == '\r' ? lfAt - 1 : lfAt;
  body = std::string_view(reinterpret_cast<const char*>(buffer) + from, stop - from);
  next = lfAt + 1;
  return true;
}

// The next line, when it lies whole in a reader's buffer with its line
// end, or is the file's last line and lies whole there without one: `body`
// is its bytes without the line end (a view into the buffer, valid until
// the next operation on the file) and `ended` tells whether a line end (LF,
// or CR LF) followed them.  The file moves past the line.  False, with
// nothing handed out, when the line runs past the buffer, at the end of the
// file, or once a read has failed: readLine then takes over.  Call it only
// between lines.  This serves the line that BufferedLines leaves, the one a
// buffer does not end.
bool nextBufferedLine(Reader& file, std::string_view& body, bool& ended);

// Skips whole lines until the next line begins with `first` or the file
// ends, without handing out the lines skipped: afterwards either atEnd is
// true or readLine returns a line whose first byte is `first`.  Call it only
// between lines.  Finds such lines by searching the buffer for `first`, so
// a file in which that byte is rare is passed over at memory speed.
void skipToLineStartingWith(Reader& file, char first);

// The index of the first `sought` byte of `body` from `from` on, or npos.
inline std::size_t firstOf(std::string_view body, unsigned char sought, std::size_t from = 0) {
  if (from >= body.size()) return std::string_view::npos;
  const auto* start = reinterpret_cast<const unsigned char*>(body.data());
  const unsigned char* hit = findByte(start + from, start + body.size(), sought);
  return hit != nullptr ? static_cast<std::size_t>(hit - start) : std::string_view::npos;
}

// The lines that end inside a reader's buffer, handed out one after another
// with the reader's place and its search for `sought` held here rather
// than in the file: bytes written between two lines could otherwise be
// taken to change the file's fields, which would then be read again for
// every line.  next() gives what nextBufferedLine would for such a line
// (`ended` is always true), nextStartingWith what skipToLineStartingWith
// and nextBufferedLine would; after one says false, done() moves the file
// past the lines taken, and the calls on the file take over.  Make one only
// between lines, and use the file for nothing else until done().
class BufferedLines {
 public:
  BufferedLines(Reader& file, unsigned char sought)
      : file_(file), buffer_(file.buffer), cursor_(file.read.cursor), sought_(sought) {
    // A file whose reading failed hands out no line here.
    end_ = !file.failed ? file.read.end : cursor_;
    soughtAt_ = cursor_;
    searched_ = false;
  }

  // The next line, and the indices in it of its first and its second
  // sought byte, or npos.  With `plain`, a line without a sought byte
  // comes with the whole lines after it that have none, all as `body` with
  // their line ends (*plain set), where the buffer's bytes are found as
  // bits; elsewhere each line comes alone.
  bool next(std::string_view& body, std::size_t& firstSought, std::size_t& secondSought, bool* plain = nullptr) {
#if defined(__SSE2__)
    // The buffer's LFs and sought bytes found at once, sixteen bytes a
    // step, as bits: a line's end and its sought bytes are then a few bit
    // scans each.
    if (!masked_) mask();
    const std::uint32_t from = cursor_;
    const std::uint32_t lf = nextBit(lfs_, from);
    if (lf == end_) return false;
    const std::uint32_t stop = lf > from && buffer_[lf - 1] == '\r' ? lf - 1 : lf;
    body = std::string_view(reinterpret_cast<const char*>(buffer_) + from, stop - from);
    cursor_ = lf + 1;
    firstSought = secondSought = std::string_view::npos;
    // As below, the sought byte found is kept while it lies ahead, so that
    // lines without one do not scan for it again.
    if (!searched_ || soughtAt_ < from) {
      soughtAt_ = nextBit(soughts_, from);
      searched_ = true;
    }
    if (soughtAt_ >= stop) {
      if (plain != nullptr) {
        // The lines up to the one that holds the next sought byte, or up to
        // the buffer's last whole line: the last LF before that byte (or
        // the buffer's end) ends them, this line's at the least, as the
        // byte is neither CR nor LF.
        cursor_ = lastBitBefore(lfs_, soughtAt_) + 1;
        assert(cursor_ > lf);
        body = std::string_view(reinterpret_cast<const char*>(buffer_) + from, cursor_ - from);
        *plain = true;
      }
      return true;
    }
    if (plain != nullptr) *plain = false;
    firstSought = soughtAt_ - from;
    soughtAt_ = nextBit(soughts_, soughtAt_ + 1);
    if (soughtAt_ < stop) secondSought = soughtAt_ - from;
    return true;
#else
    (void)plain;
    const std::uint32_t from = cursor_;
    if (!lineInBuffer(buffer_, from, end_, body, cursor_)) return false;
    // The buffer holds no sought byte in [from, soughtAt_) while soughtAt_
    // is at or past from: a line's search goes on from its first sought
    // byte, and is made again only past a line that held a second.
    if (!searched_ || soughtAt_ < from) {
      soughtAt_ = searchFrom(from);
      searched_ = true;
    }
    firstSought = secondSought = std::string_view::npos;
    if (soughtAt_ - from >= body.size()) return true;
    firstSought = soughtAt_ - from;
    soughtAt_ = searchFrom(soughtAt_ + 1);
    if (soughtAt_ - from < body.size()) secondSought = soughtAt_ - from;
    return true;
#endif
  }

  // The next line, without a search.
  bool next(std::string_view& body) { return lineInBuffer(buffer_, cursor_, end_, body, cursor_); }

  // The next line that begins with the sought byte and ends in the buffer,
  // the lines before it passed over, as skipToLineStartingWith and then
  // nextBufferedLine would give it.  False when the buffer ends no such
  // line: the lines passed over are then only whole lines that do not begin
  // with it, and the place is still at a line start.
  bool nextStartingWith(std::string_view& body) {
    std::uint32_t from = cursor_;
    if (from == end_) return false;
    if (buffer_[from] != sought_) {
      const unsigned char* start = findAfter(buffer_ + from + 1, buffer_ + end_, '\n', sought_);
      if (start == nullptr) return false;
      from = static_cast<std::uint32_t>(start - buffer_);
    }
    if (!lineInBuffer(buffer_, from, end_, body, cursor_)) {
      cursor_ = from;
      return false;
    }
    return true;
  }

  void done() { file_.read.cursor = cursor_; }

 private:
  std::uint32_t searchFrom(std::uint32_t at) const {
    const unsigned char* hit = findByte(buffer_ + at, buffer_ + end_, sought_);
    return hit != nullptr ? static_cast<std::uint32_t>(hit - buffer_) : end_;
  }
#if defined(__SSE2__)
  static constexpr std::uint32_t maskWords = blockSize / 64;
  // Every 64 bytes of the buffer up to end_ (which lie inside its block),
  // bit i of word w standing for byte 64 w + i; bits past end_ clear.
  void mask() {
    const __m128i lf = _mm_set1_epi8('\n'), wanted = _mm_set1_epi8(static_cast<char>(sought_));
    words_ = (end_ + 63) / 64;
    for (std::uint32_t w = 0; w < words_; ++w) {
      std::uint64_t lfs = 0, soughts = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer_ + 64 * w + 16 * k));
        lfs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)))} << (16 * k);
        soughts |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)))}
                   << (16 * k);
      }
      lfs_[w] = lfs;
      soughts_[w] = soughts;
    }
    if (const std::uint32_t past = end_ % 64; past != 0) {
      lfs_[words_ - 1] &= (std::uint64_t{1} << past) - 1;
      soughts_[words_ - 1] &= (std::uint64_t{1} << past) - 1;
    }
    masked_ = true;
  }
  // The first set bit at or after `at`, or end_.
  std::uint32_t nextBit(const std::uint64_t* bits, std::uint32_t at) const {
    if (at >= end_) return end_;
    std::uint32_t w = at / 64;
    std::uint64_t word = bits[w] & (~std::uint64_t{0} << (at % 64));
    while (word == 0) {
      if (++w == words_) return end_;
      word = bits[w];
    }
    return 64 * w + static_cast<std::uint32_t>(__builtin_ctzll(word));
  }
  // The last set bit below `before`, where one is.
  std::uint32_t lastBitBefore(const std::uint64_t* bits, std::uint32_t before) const {
    std::uint32_t w = (before - 1) / 64;
    std::uint64_t word = bits[w] & (~std::uint64_t{0} >> (63 - (before - 1) % 64));
    while (word == 0) word = bits[--w];
    return 64 * w + 63 - static_cast<std::uint32_t>(__builtin_clzll(word));
  }
  std::uint64_t lfs_[maskWords], soughts_[maskWords];
  std::uint32_t words_ = 0;
  bool masked_ = false;
#endif

  Reader& file_;
  const unsigned char* buffer_;
  std::uint32_t cursor_;
  std::uint32_t end_;
  unsigned char sought_;
  std::uint32_t soughtAt_;
  bool searched_;
};

// The room of a line that the line loop reads out whole: a short one (a
// line across two buffers, most often) in place; a longer one in one block
// of the system's fixed memory, which grows in place where the system can
// (see System::reallocate), so that a long line is not held twice, its old
// room and its new, while it grows.  Given back when the loop ends.
class LongLine {
 public:
  LongLine() = default;
  LongLine(const LongLine&) = delete;
  LongLine& operator=(const LongLine&) = delete;
  ~LongLine();

  std::string_view bytes() const { return {bytes_, size_}; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return room_; }
  void clear() { size_ = 0; }
  // Room for `room` bytes; stops the run as out of memory when none is left.
  void reserve(std::size_t room);
  void append(const char* bytes, std::size_t count) {
    std::memcpy(bytes_ + size_, bytes, count);
    size_ += count;
  }
  void push_back(char byte) { bytes_[size_++] = byte; }

 private:
  static constexpr std::size_t roomInPlace = 256;
  char inPlace_[roomInPlace];
  char* bytes_ = inPlace_;
  std::size_t size_ = 0;
  std::size_t room_ = roomInPlace;
};

// readLine into the line loop's room.
void readLine(Reader& file, LongLine& line);

// A line read out whole, as the line loop hands it on: its body and
// whether a line end followed, whose LF then stays right after the body.
inline std::string_view bodyOf(const LongLine& line, bool& ended) {
  const std::string_view bytes = line.bytes();
  ended = !bytes.empty() && bytes.back() == '\n';
  return bytes.substr(0, bytes.size() - (ended ? 1 : 0));
}

// The loop of forEachLine: with `seeks`, each line's first `sought` byte is
// looked for.
template <bool seeks, typename Take, typename Drained>
bool eachLine(Reader& file, unsigned char sought, Take& take, Drained& drained) {
  LongLine longLine;
  for (;;) {
    std::string_view body;
    {
      BufferedLines lines(file, sought);
      if constexpr (seeks) {
        std::size_t firstSought = 0, secondSought = 0;
        if constexpr (requires { take(body); }) {
          bool plain = false;
          while (lines.next(body, firstSought, secondSought, &plain)) {
            if (plain) {
              take(body);
            } else {
              take(body, true, firstSought, secondSought);
            }
          }
        } else {
          while (lines.next(body, firstSought, secondSought)) take(body, true, firstSought, secondSought);
        }
      } else {
        while (lines.next(body)) take(body, true);
      }
      // Every read comes after this, so no line handed out outlives it.
      drained();
      lines.done();
    }
    // The line the buffer does not end: the first of the next buffer, the
    // file's last without a line end, or one longer than the buffer.
    bool ended = false;
    if (!nextBufferedLine(file, body, ended)) {
      if (file.failed) return false;
      if (atEnd(file)) return true;
      readLine(file, longLine);
      if (file.failed) return false;
      body = bodyOf(longLine, ended);
    }
    if constexpr (seeks) {
      const std::size_t firstSought = firstOf(body, sought);
      take(body, ended, firstSought, firstSought == std::string_view::npos ? firstSought : firstOf(body, sought, firstSought + 1));
    } else {
      take(body, ended);
    }
  }
}

// The loop of forEachLineStartingWith.
template <typename Take, typename Drained>
bool eachLineStartingWith(Reader& file, unsigned char first, Take& take, Drained& drained) {
  LongLine longLine;
  for (;;) {
    std::string_view body;
    {
      BufferedLines lines(file, first);
      while (lines.nextStartingWith(body)) take(body, true);
      // Every read comes after this, so no line handed out outlives it.
      drained();
      lines.done();
    }
    // The next such line where the buffer does not end it: in the next
    // buffer, the file's last without a line end, or longer than the buffer.
    skipToLineStartingWith(file, static_cast<char>(first));
    if (file.failed) return false;
    if (atEnd(file)) return true;
    bool ended = false;
    if (!nextBufferedLine(file, body, ended)) {
      readLine(file, longLine);
      if (file.failed) return false;
      body = bodyOf(longLine, ended);
    }
    take(body, ended);
  }
}

// Appends bytes past the window's room, opening new windows as they fill.
void writeBytesAnew(Writer& file, std::string_view bytes);

}  // namespace textio::detail

namespace textio {

template <typename Take>
bool forEachLine(Reader& file, char sought, Take&& take) {
  auto nothing = [] {};
  return detail::eachLine<true>(file, static_cast<unsigned char>(sought), take, nothing);
}

template <typename Take, typename Drained>
bool forEachLine(Reader& file, char sought, Take&& take, Drained&& drained) {
  return detail::eachLine<true>(file, static_cast<unsigned char>(sought), take, drained);
}

template <typename Take>
bool forEachLine(Reader& file, Take&& take) {
  auto nothing = [] {};
  return detail::eachLine<false>(file, 0, take, nothing);
}

template <typename Take>
bool forEachLineStartingWith(Reader& file, char first, Take&& take) {
  auto nothing = [] {};
  return detail::eachLineStartingWith(file, static_cast<unsigned char>(first), take, nothing);
}

template <typename Take, typename Drained>
bool forEachLineStartingWith(Reader& file, char first, Take&& take, Drained&& drained) {
  return detail::eachLineStartingWith(file, static_cast<unsigned char>(first), take, drained);
}

inline void writeBytes(Writer& file, std::string_view bytes) {
  if (bytes.size() <= file.write.windowEnd - file.write.cursor) {
    detail::copyBytes(file.buffer + file.write.cursor, bytes.data(), bytes.size());
    file.write.cursor += static_cast<std::uint32_t>(bytes.size());
    return;
  }
  detail::writeBytesAnew(file, bytes);
}

inline char* writeBytesWithRoom(Writer& file, std::string_view bytes, std::size_t more) {
  if (bytes.size() + more > file.write.windowEnd - file.write.cursor) return nullptr;
  unsigned char* at = file.buffer + file.write.cursor;
  detail::copyBytes(at, bytes.data(), bytes.size());
  return reinterpret_cast<char*>(at + bytes.size());
}

inline void placed(Writer& file, const char* end) {
  const auto* at = reinterpret_cast<const unsigned char*>(end);
  assert(at >= file.buffer + file.write.cursor && at <= file.buffer + file.write.windowEnd);
  file.write.cursor = static_cast<std::uint32_t>(at - file.buffer);
}

inline void writeLines(Writer& file, std::string_view lines) {
  const auto* at = reinterpret_cast<const unsigned char*>(lines.data());
  const unsigned char* end = at + lines.size();
  while (at < end) {
    const unsigned char* lf = findByte(at, end, '\n');
    assert(lf != nullptr);
    const unsigned char* stop = lf > at && lf[-1] == '\r' ? lf - 1 : lf;
    writeLine(file, std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(stop - at)));
    at = lf + 1;
  }
}

inline void writeLine(Writer& file, std::string_view body) {
  if (body.size() + 2 <= file.write.windowEnd - file.write.cursor) {
    unsigned char* at = file.buffer + file.write.cursor;
    detail::copyBytes(at, body.data(), body.size());
    at[body.size()] = '\r';
    at[body.size() + 1] = '\n';
    file.write.cursor += static_cast<std::uint32_t>(body.size() + 2);
    return;
  }
  detail::writeBytesAnew(file, body);
  detail::writeBytesAnew(file, "\r\n");
}

}  // namespace textio
