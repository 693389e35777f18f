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
#include <string>
#include <string_view>

#include "textio/system.h"

namespace textio {

inline constexpr std::uint32_t blockSize = 4096;

// Open modes, numbered as ever; each is a type of its own, so that a file
// opened is a Reader or a Writer by its type.  The merge reads its sources
// in mode 0 and appends its output in mode 2; the other modes are not
// built, and openText takes none of them (nor a mode by number).
template <int Number>
struct OpenMode {
  static constexpr int number = Number;
};
inline constexpr OpenMode<0> modeReadText{};
inline constexpr OpenMode<1> modeWriteText{};
inline constexpr OpenMode<2> modeAppendText{};
inline constexpr OpenMode<3> modeReadData{};
inline constexpr OpenMode<4> modeWriteData{};
inline constexpr OpenMode<5> modeAppendData{};

// Room for this many files opened by name at once, readers and writers
// together.
inline constexpr int maxOpenFiles = 17;

// What every open file keeps.  Outside the text layer, only hasFailed and
// fileName look at it.
struct TextFile {
  Handle handle = noHandle;
  int mode = -1;  // the mode's number; -1: the table entry is free
  // A transfer failed or a seek was refused, or a reader met the end of its
  // file before the size taken at open (the file was cut).
  bool failed = false;
  char* name = nullptr;  // 0-terminated copy of the name opened
  unsigned char* buffer = nullptr;
};

// A file open in mode 0, and what it keeps besides the buffer.
struct Reader : TextFile {
  struct {
    std::uint32_t cursor = 0;  // the next byte to hand out
    std::uint32_t end = 0;     // the end of the valid bytes in the buffer
    std::uint64_t offset = 0;  // the file offset just past the last byte brought in
    std::uint64_t size = 0;    // the file's size, taken at open
  } read;
};

// A file open in mode 2, and what it keeps besides the buffer.
struct Writer : TextFile {
  struct {
    std::uint32_t cursor = 0;     // where the next byte written goes
    std::uint32_t windowEnd = 0;  // the end of the current window
    std::uint64_t landsAt = 0;    // the file offset at which the buffer's first byte will land
    std::uint64_t size = 0;       // taken at open, raised as it writes
  } write;
};

// Opens `name` in the mode given; nullptr when the system refuses the file
// (missing, no access, held by another opener).  Running out of memory or
// failing to find the end of the file ends the run through ioFatal.
Reader* openText(std::string_view name, OpenMode<0> mode);
Writer* openText(std::string_view name, OpenMode<2> mode);

// True when every byte up to the size taken at open has been handed out.
// Also true once a read has failed, or has met the end of a file that is
// shorter than it was at open (which sets failed), so that a read loop
// always ends.  Makes no system call.
bool atEnd(const Reader& file);

// Asks the system for a reader's size once more: true when it is still the
// size taken at open.  Together with failed after a read to the end, it
// tells whether the file was cut or grown while it was read.
bool keptItsSize(Reader& file);

// The identity of the file that `name` leads to, for telling whether two
// names are one file; false when it cannot be had (a missing file).
bool fileIdentity(std::string_view name, FileIdentity& identity);

// Replaces `line` with the next line: its bytes up to and including the LF
// that stands for the CR LF or LF ending it on disk; a last line without a
// line end has none.  A lone CR is data.  Empty when nothing is left.
void readLine(Reader& file, std::string& line);

// The reading protocol, written once: every line from a reader's place on
// to its end, handed in order to `take`, which gets `body`, the line's
// bytes without its line end (a view, valid until `take` returns), and
// `ended`, whether a line end (LF, or CR LF) followed them; where `ended`,
// the byte right after `body` is a CR or an LF.  A line that
// lies whole in the buffer is handed out there, any other is read out
// whole first.  True once the file's end is reached; false, at once, when
// a read failed, and the line it cut short is not handed out.  Call it
// only between lines; `take` must leave the reader alone.
//
// take(body, ended, firstSought, secondSought): the indices in `body` of
// its first and its second `sought` byte, or npos; `sought` is neither CR
// nor LF.  A `take` that also takes take(lines) may be handed whole lines
// that hold no `sought` byte together, each with its line end, in place of
// one call a line, where the processor lets the loop find such runs at
// once in the buffer; elsewhere each line comes alone, as any other.
template <typename Take>
bool forEachLine(Reader& file, char sought, Take&& take);
// The same for a caller that holds lines back: each view stays valid
// until the next drained() returns, which comes before every read the
// loop makes and at the end, so that `take` may keep the lines it is
// handed and deal with them in drained().
template <typename Take, typename Drained>
bool forEachLine(Reader& file, char sought, Take&& take, Drained&& drained);
// take(body, ended), for a caller that seeks no byte: no line is searched.
template <typename Take>
bool forEachLine(Reader& file, Take&& take);
// take(body, ended) for each line that begins with `first`; the others are
// passed over without being handed out, at memory speed where `first` is
// rare at a line start.
template <typename Take>
bool forEachLineStartingWith(Reader& file, char first, Take&& take);
// The same for a caller that holds lines back, as forEachLine's.
template <typename Take, typename Drained>
bool forEachLineStartingWith(Reader& file, char first, Take&& take, Drained&& drained);

// What the merge may ask of an open file: whether a transfer failed (or a
// reader met a cut file), and the name it was opened under.
inline bool hasFailed(const TextFile& file) { return file.failed; }
inline std::string_view fileName(const TextFile& file) { return file.name; }

// Appends bytes that hold no LF, as writeText would.  Bytes that fit the
// window go in here, without a call.
inline void writeBytes(Writer& file, std::string_view bytes);
// Appends bytes that hold no LF and then a line end, as writeText would a
// line: where both fit the window, with one look at the room.
inline void writeLine(Writer& file, std::string_view body);
// Writes whole lines, each with its line end (LF, or CR LF), as writeLine
// would each.
inline void writeLines(Writer& file, std::string_view lines);

// For a caller that puts its next bytes in place: appends `bytes` (no LF)
// and returns the place right after them, where `more` bytes fit in the
// window; the caller puts up to that many there and hands placed() the
// place past the last.  Returns nullptr, and writes nothing, where they do
// not all fit: the caller writes its bytes with writeBytes instead.
inline char* writeBytesWithRoom(Writer& file, std::string_view bytes, std::size_t more);
// Takes the bytes put at the place writeBytesWithRoom gave, up to `end`.
inline void placed(Writer& file, const char* end);

// Appends `text`, each LF written as CR LF.  Bytes reach the file when a
// 4096-byte window is full and another byte must be placed, and at close.
// A transfer that fails or falls short sets failed; the caller stops.
void writeText(Writer& file, std::string_view text);

// Back to offset 0 of a reader; without a system call while offset 0 is
// still buffered.  False (and failed set) when the system refuses the move.
bool rewind(Reader& file);

// Closes the handle and frees the entry, a writer's waiting bytes emptied
// first.  True only when no transfer failed, the last emptying wrote
// everything and the system close succeeded.
bool closeText(Reader& file);
bool closeText(Writer& file);

}  // namespace textio

// The bodies of the inline calls and of the line loop, the hot path.
#include "textio/detail/text_file_inline.h"
