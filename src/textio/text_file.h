// Buffered, line-oriented access to named files, with the text convention
// translated at the file boundary: in memory a line ends in one LF, on disk
// in CR LF.
//
// Each open file has one 4096-byte buffer.  Every transfer between a file
// and its buffer stays inside one 4096-byte block of the file, so that a
// writer's file always ends at a block boundary or at the end of a completed
// close.  The first writer opened is the run's output: a fatal stop cuts
// off again what this run appended to it (output_guard.h), so that a failed
// run leaves it as it found it.  A reader never asks for a byte past the size
// taken at open, so a source of at most 4096 bytes is read with one
// transfer and rewound without any.  A writer's transfers land at the
// file's end, and after its first failed or short transfer it writes
// nothing more.  Offsets and sizes are 64-bit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/find_byte.h"
#include "textio/system.h"

namespace textio {

inline constexpr std::uint32_t blockSize = 4096;

// Open modes.  The merge reads its sources in mode 0 and appends its output
// in mode 2; the other modes are reserved and refused.
inline constexpr int modeReadText = 0;
inline constexpr int modeWriteText = 1;
inline constexpr int modeAppendText = 2;
inline constexpr int modeReadData = 3;
inline constexpr int modeWriteData = 4;
inline constexpr int modeAppendData = 5;

// Room for this many files opened by name at once.
inline constexpr int maxOpenFiles = 17;

// What a reader keeps of its file, besides the buffer.
struct Reading {
  std::uint32_t cursor = 0;  // the next byte to hand out
  std::uint32_t end = 0;     // the end of the valid bytes in the buffer
  std::uint64_t offset = 0;  // the file offset just past the last byte brought in
  std::uint64_t size = 0;    // the file's size, taken at open
};

// What a writer keeps of its file, besides the buffer.
struct Writing {
  std::uint32_t cursor = 0;     // where the next byte written goes
  std::uint32_t windowEnd = 0;  // the end of the current window
  std::uint64_t landsAt = 0;    // the file offset at which the buffer's first byte will land
  std::uint64_t size = 0;       // taken at open, raised as it writes
};

// One open file: a reader (mode 0) keeps `read`, a writer (mode 2)
// `write`.  Outside the text layer, only hasFailed and fileName look at it.
struct TextFile {
  Handle handle = noHandle;
  int mode = -1;  // -1: the table entry is free
  // A transfer failed or a seek was refused, or a reader met the end of its
  // file before the size taken at open (the file was cut).
  bool failed = false;
  char* name = nullptr;  // 0-terminated copy of the name opened
  unsigned char* buffer = nullptr;
  Reading read;
  Writing write;
};

// Opens `name` in `mode`; nullptr when the system refuses the file (missing,
// no access, held by another opener).  Running out of memory or failing to
// find the end of the file ends the run through ioFatal.
TextFile* openText(std::string_view name, int mode);

// True when every byte up to the size taken at open has been handed out.
// Also true once a read has failed, or has met the end of a file that is
// shorter than it was at open (which sets failed), so that a read loop
// always ends.  Makes no system call.
bool atEnd(const TextFile& file);

// Asks the system for a reader's size once more: true when it is still the
// size taken at open.  Together with failed after a read to the end, it
// tells whether the file was cut or grown while it was read.
bool keptItsSize(TextFile& file);

// The identity of the file that `name` leads to, for telling whether two
// names are one file; false when it cannot be had (a missing file).
bool fileIdentity(std::string_view name, FileIdentity& identity);

// Replaces `line` with the next line: its bytes up to and including the LF
// that stands for the CR LF or LF ending it on disk; a last line without a
// line end has none.  A lone CR is data.  Empty when nothing is left.
void readLine(TextFile& file, std::string& line);

// Skips whole lines until the next line begins with `first` or the file
// ends, without handing out the lines skipped: afterwards either atEnd is
// true or readLine returns a line whose first byte is `first`.  Call it only
// between lines.  Finds such lines by searching the buffer for `first`, so
// a file in which that byte is rare is passed over at memory speed.
void skipToLineStartingWith(TextFile& file, char first);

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
// between lines.  `firstSought` is the index in `body` of its first
// `sought` byte, or npos; `sought` is neither CR nor LF.  This serves the
// line that BufferedLines leaves, the one a buffer does not end.
bool nextBufferedLine(TextFile& file, std::string_view& body, bool& ended, char sought, std::size_t& firstSought);
// nextBufferedLine for a caller that seeks no byte.
bool nextBufferedLine(TextFile& file, std::string_view& body, bool& ended);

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
  BufferedLines(TextFile& file, char sought)
      : file_(file), buffer_(file.buffer), cursor_(file.read.cursor), sought_(static_cast<unsigned char>(sought)) {
    // A file not open for reading, or whose reading failed, hands out no
    // line here.
    end_ = file.mode == modeReadText && !file.failed ? file.read.end : cursor_;
    soughtAt_ = cursor_;
    searched_ = false;
  }

  bool next(std::string_view& body, std::size_t& firstSought) {
    const std::uint32_t from = cursor_;
    if (!lineInBuffer(buffer_, from, end_, body, cursor_)) return false;
    // The buffer holds no sought byte in [from, soughtAt_) while soughtAt_
    // is at or past from: the search is made again only past a line that
    // held the one found.
    if (!searched_ || soughtAt_ < from) {
      const unsigned char* hit = findByte(buffer_ + from, buffer_ + end_, sought_);
      soughtAt_ = hit != nullptr ? static_cast<std::uint32_t>(hit - buffer_) : end_;
      searched_ = true;
    }
    firstSought = soughtAt_ - from < body.size() ? soughtAt_ - from : std::string_view::npos;
    return true;
  }

  // The next line that begins with `first` and ends in the buffer, the
  // lines before it passed over, as skipToLineStartingWith and then
  // nextBufferedLine would give it.  False when the buffer ends no such
  // line: the lines passed over are then only whole lines that do not begin
  // with `first`, and the place is still at a line start.
  bool nextStartingWith(unsigned char first, std::string_view& body) {
    std::uint32_t from = cursor_;
    if (from == end_) return false;
    if (buffer_[from] != first) {
      const unsigned char* start = findAfter(buffer_ + from + 1, buffer_ + end_, '\n', first);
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
  TextFile& file_;
  const unsigned char* buffer_;
  std::uint32_t cursor_;
  std::uint32_t end_;
  unsigned char sought_;
  std::uint32_t soughtAt_;
  bool searched_;
};

// What the merge may ask of an open file: whether a transfer failed (or a
// reader met a cut file), and the name it was opened under.
inline bool hasFailed(const TextFile& file) { return file.failed; }
inline std::string_view fileName(const TextFile& file) { return file.name; }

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

// Copies `count` bytes between buffers that do not overlap.  A line is
// written in short pieces (the bytes up to a label, a new name's run, a
// line without a label), so up to 32 bytes are copied by loads and stores
// that overlap in place of a call; every access stays inside the `count`
// bytes.
inline void copyBytes(unsigned char* to, const char* from, std::size_t count) {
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

// Appends bytes that hold no LF, as writeText would.  Bytes that fit the
// window go in here, without a call.
void writeBytesAnew(TextFile& file, std::string_view bytes);
inline void writeBytes(TextFile& file, std::string_view bytes) {
  if (file.mode == modeAppendText && bytes.size() <= file.write.windowEnd - file.write.cursor) {
    copyBytes(file.buffer + file.write.cursor, bytes.data(), bytes.size());
    file.write.cursor += static_cast<std::uint32_t>(bytes.size());
    return;
  }
  writeBytesAnew(file, bytes);
}
// Appends one line end, CR LF.
inline void writeLineEnd(TextFile& file) {
  if (file.mode == modeAppendText && 2 <= file.write.windowEnd - file.write.cursor) {
    file.buffer[file.write.cursor] = '\r';
    file.buffer[file.write.cursor + 1] = '\n';
    file.write.cursor += 2;
    return;
  }
  writeBytesAnew(file, "\r\n");
}
// Appends bytes that hold no LF and then a line end, as writeText would a
// line: where both fit the window, with one look at the room.
inline void writeLine(TextFile& file, std::string_view body) {
  if (file.mode == modeAppendText && body.size() + 2 <= file.write.windowEnd - file.write.cursor) {
    unsigned char* at = file.buffer + file.write.cursor;
    copyBytes(at, body.data(), body.size());
    at[body.size()] = '\r';
    at[body.size() + 1] = '\n';
    file.write.cursor += static_cast<std::uint32_t>(body.size() + 2);
    return;
  }
  writeBytesAnew(file, body);
  writeBytesAnew(file, "\r\n");
}

// Appends `text`, each LF written as CR LF.  Bytes reach the file when a
// 4096-byte window is full and another byte must be placed, and at close.
// A transfer that fails or falls short sets failed; the caller stops.
void writeText(TextFile& file, std::string_view text);

// Back to offset 0 of a reader; without a system call while offset 0 is
// still buffered.  False (and failed set) when the system refuses the move.
bool rewind(TextFile& file);

// Empties a writer's waiting bytes, closes the handle and frees the entry.
// True only when no transfer failed, the last emptying wrote everything and
// the system close succeeded.
bool closeText(TextFile& file);

}  // namespace textio
