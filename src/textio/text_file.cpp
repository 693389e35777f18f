#include "textio/text_file.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "textio/output_guard.h"
#include "textio/process/fatal_stop.h"
#include "textio/process/process_state.h"

namespace textio {

namespace {

// The file table: an entry for each reader and each writer that can be
// open, at most maxOpenFiles of them at once in all.
Reader readers[maxOpenFiles];
Writer writers[maxOpenFiles];
int openFiles = 0;

// A closed file's entry keeps its type; its operations stop the run.
void requireOpen(const TextFile& file, std::string_view operation, std::string_view use) {
  if (file.mode < 0) ioFatal(std::string(operation) + ": file not open for " + std::string(use));
}
void requireReader(const Reader& file, std::string_view operation) { requireOpen(file, operation, "reading"); }
void requireWriter(const Writer& file, std::string_view operation) { requireOpen(file, operation, "writing"); }

template <typename File>
File* freeEntry(File (&table)[maxOpenFiles]) {
  if (openFiles == maxOpenFiles) return nullptr;
  for (File& entry : table)
    if (entry.mode < 0) return &entry;
  return nullptr;
}

// Bytes a transfer starting at `offset` may cover without crossing a block.
std::uint32_t roomInBlock(std::uint64_t offset) {
  return blockSize - static_cast<std::uint32_t>(offset % blockSize);
}

[[noreturn]] void abandonOpen(Handle handle, char* name, unsigned char* buffer,
                              std::string_view message) {
  outputClosed(handle);
  sys().closeFile(handle);
  sys().release(name);
  if (buffer != nullptr) sys().release(buffer);
  ioFatal(message);
}

// Brings the next bytes of a reader's file into its buffer.  False when none
// came: at the size taken at open, where no system call is made and the
// buffer keeps its bytes (so that a rewind can still find offset 0 in it),
// or after a failed read, which is the last read of the file: its reader
// stops there.  A read never asks for a byte past that size, so a read that
// brings fewer bytes than asked means the file was cut since the open: it
// counts as a failed read, though the bytes that came are kept.
bool fill(Reader& file) {
  if (file.read.offset >= file.read.size || file.failed) return false;
  file.read.cursor = file.read.end = 0;
  const std::uint32_t want =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(roomInBlock(file.read.offset), file.read.size - file.read.offset));
  std::uint32_t got = 0;
  if (!sys().readFile(file.handle, file.buffer, want, got)) {
    file.failed = true;
    return false;
  }
  file.read.end = std::min(got, want);
  file.read.offset += file.read.end;
  if (file.read.end < want) file.failed = true;
  return file.read.end > 0;
}

// Writes a writer's waiting bytes at the file's end.  Bytes that do not
// reach the file are dropped and the file is marked failed; after that
// nothing more is written to it, so that the file never holds a gap: it
// keeps its old bytes and a clean prefix of what was written.
bool empty(Writer& file) {
  std::uint32_t waiting = file.write.cursor;
  file.write.cursor = 0;
  if (file.failed) return false;
  if (waiting == 0) return true;
  std::uint32_t put = 0;
  const bool guarded = isGuardedOutput(file.handle);
  if (guarded) outputTransferStarts();
  bool ok = sys().writeFile(file.handle, file.buffer, waiting, put);
  put = std::min(put, waiting);
  if (guarded) outputTransferEnded(put);
  file.write.landsAt += put;
  file.write.size = std::max(file.write.size, file.write.landsAt);
  if (ok && put == waiting) return true;
  file.failed = true;
  return false;
}

// Places bytes in the window, opening new windows as they fill.
void putBytesSlow(Writer& file, const char* bytes, std::size_t count) {
  while (count > 0) {
    if (file.write.cursor == file.write.windowEnd) {
      empty(file);  // a failure is recorded in the failed flag, for the caller
      file.write.windowEnd = roomInBlock(file.write.landsAt);
    }
    std::size_t room = file.write.windowEnd - file.write.cursor;
    std::size_t chunk = std::min(count, room);
    std::memcpy(file.buffer + file.write.cursor, bytes, chunk);
    file.write.cursor += static_cast<std::uint32_t>(chunk);
    bytes += chunk;
    count -= chunk;
  }
}

inline void putBytes(Writer& file, const char* bytes, std::size_t count) {
  if (count <= file.write.windowEnd - file.write.cursor) {  // the common case: it fits
    std::memcpy(file.buffer + file.write.cursor, bytes, count);
    file.write.cursor += static_cast<std::uint32_t>(count);
    return;
  }
  putBytesSlow(file, bytes, count);
}

}  // namespace

constexpr Operation opening{true, "fopen: out of memory"};
constexpr Operation lineReading{true, "readLine: out of memory"};

namespace {

// What opening a file by name does in either mode; `reader` tells which.
template <typename File>
File* openEntry(std::string_view name, File (&table)[maxOpenFiles], int mode) {
  InOperation inOpen(opening);
  constexpr bool reader = std::is_same_v<File, Reader>;

  char* nameCopy = static_cast<char*>(sys().allocate(name.size() + 1));
  if (nameCopy == nullptr) ioFatal("fopen: out of memory");
  std::memcpy(nameCopy, name.data(), name.size());
  nameCopy[name.size()] = '\0';

  File* entry = freeEntry(table);
  if (entry == nullptr) ioFatal("fopen: too many open files");

  if (!reader) prepareOutputGuard();
  bool created = false;
  Handle handle = sys().openFile(nameCopy, reader ? Access::read : Access::append,
                                 reader ? Creation::openExisting : Creation::openAlways, created);
  if (handle == noHandle) {
    sys().release(nameCopy);
    return nullptr;
  }
  // From here on a fatal stop undoes what this run appends.
  if (!reader && !guardOutput(handle, name, created)) {
    outputClosed(handle);
    sys().closeFile(handle);
    sys().release(nameCopy);
    return nullptr;
  }

  auto* buffer = static_cast<unsigned char*>(sys().allocate(blockSize));
  if (buffer == nullptr) abandonOpen(handle, nameCopy, nullptr, "fopen: out of memory");

  std::uint64_t size = 0;
  if (reader) {
    if (!sys().fileSize(handle, size)) abandonOpen(handle, nameCopy, buffer, "fopen: can't get eof");
  } else if (!sys().seekFile(handle, SeekFrom::end, size)) {
    abandonOpen(handle, nameCopy, buffer, "fopen: can't seek to eof");
  } else {
    keepOutput(handle, size);
  }

  *entry = File{};
  entry->handle = handle;
  entry->mode = mode;
  entry->name = nameCopy;
  entry->buffer = buffer;
  if constexpr (reader) {
    entry->read.size = size;
  } else {
    entry->write.size = size;
    entry->write.landsAt = size;
  }
  ++openFiles;
  return entry;
}

// What closing does to every file, once a writer's bytes are emptied.
bool closeEntry(TextFile& file, bool ok) {
  ok = sys().closeFile(file.handle) && ok;
  sys().release(file.name);
  sys().release(file.buffer);
  --openFiles;
  return ok;
}

}  // namespace

Reader* openText(std::string_view name, OpenMode<0> mode) { return openEntry(name, readers, mode.number); }

Writer* openText(std::string_view name, OpenMode<2> mode) { return openEntry(name, writers, mode.number); }

bool atEnd(const Reader& file) {
  requireReader(file, "feof");
  return file.read.cursor == file.read.end && (file.read.offset >= file.read.size || file.failed);
}

bool keptItsSize(Reader& file) {
  requireReader(file, "feof");
  std::uint64_t now = 0;
  return sys().fileSize(file.handle, now) && now == file.read.size;
}

bool fileIdentity(std::string_view name, FileIdentity& identity) {
  InOperation inOpen(opening);
  const std::string terminated(name);
  return sys().fileIdentity(terminated.c_str(), identity);
}

namespace {

// The room a line of `size` bytes in `capacity` takes to hold `count`
// more: it doubles, but never past what the rest of the file could add to
// the line, so that a line is held in at most its own size.
std::size_t roomFor(const Reader& file, std::size_t size, std::size_t capacity, std::size_t count) {
  const std::size_t rest =
      static_cast<std::size_t>(file.read.end - file.read.cursor) + static_cast<std::size_t>(file.read.size - std::min(file.read.size, file.read.offset));
  const std::size_t needed = size + count;
  return std::max(needed, std::min(2 * capacity, size + std::max(count, rest) + 1));
}

// Makes room for `count` more bytes in a line; the only place where reading
// takes memory.
[[gnu::noinline]] void growLine(const Reader& file, std::string& line, std::size_t count) {
  InOperation inRead(lineReading);
  const std::size_t room = roomFor(file, line.size(), line.capacity(), count);
  // A string asked for less than twice its room takes twice: a new one,
  // asked for the room exactly, takes that.
  std::string larger;
  larger.reserve(room);
  larger.append(line);
  line.swap(larger);
}

// The line loop's room grows where it is, with no second copy of the line.
[[gnu::noinline]] void growLine(const Reader& file, detail::LongLine& line, std::size_t count) {
  InOperation inRead(lineReading);
  line.reserve(roomFor(file, line.size(), line.capacity(), count));
}

template <typename Line>
inline void appendTo(const Reader& file, Line& line, const char* bytes, std::size_t count) {
  if (line.capacity() - line.size() < count) growLine(file, line, count);
  line.append(bytes, count);
}

template <typename Line>
inline void appendTo(const Reader& file, Line& line, char byte) {
  if (line.capacity() == line.size()) growLine(file, line, 1);
  line.push_back(byte);
}

template <typename Line>
void readLineInto(Reader& file, Line& line);

}  // namespace

void readLine(Reader& file, std::string& line) { readLineInto(file, line); }

namespace detail {

void readLine(Reader& file, LongLine& line) { readLineInto(file, line); }

LongLine::~LongLine() {
  if (bytes_ != inPlace_) sys().release(bytes_);
}

// Out of the room in place, the line moves once into a block of its own;
// from then on the block grows where it is.
void LongLine::reserve(std::size_t room) {
  if (room <= room_) return;
  void* grown = bytes_ == inPlace_ ? sys().allocate(room) : sys().reallocate(bytes_, room);
  if (grown == nullptr) outOfMemory();
  if (bytes_ == inPlace_) std::memcpy(grown, inPlace_, size_);
  bytes_ = static_cast<char*>(grown);
  room_ = room;
}

}  // namespace detail

namespace {

template <typename Line>
void readLineInto(Reader& file, Line& line) {
  requireReader(file, "fgets");
  line.clear();
  for (;;) {
    if (file.read.cursor == file.read.end && !fill(file)) return;
    const char* base = reinterpret_cast<const char*>(file.buffer);
    const std::uint32_t from = file.read.cursor;
    const char* end = base + file.read.end;
    const char* lf = static_cast<const char*>(std::memchr(base + from, '\n', end - (base + from)));
    if (lf != nullptr) {
      const auto lfAt = static_cast<std::uint32_t>(lf - base);
      // A CR right before the LF pairs with it; any other CR is data.
      if (lfAt > from && lf[-1] == '\r') {
        appendTo(file, line, base + from, lfAt - 1 - from);
        appendTo(file, line, '\n');
      } else {
        appendTo(file, line, base + from, lfAt + 1 - from);
      }
      file.read.cursor = lfAt + 1;
      return;
    }
    if (end[-1] != '\r') {
      appendTo(file, line, base + from, file.read.end - from);
      file.read.cursor = file.read.end;
      continue;
    }
    // The buffer ends in a CR: judge it together with the file's next byte.
    appendTo(file, line, base + from, file.read.end - 1 - from);
    file.read.cursor = file.read.end;
    if (!fill(file)) {
      appendTo(file, line, '\r');
      return;
    }
    if (file.buffer[0] == '\n') {
      appendTo(file, line, '\n');
      file.read.cursor = 1;
      return;
    }
    appendTo(file, line, '\r');  // a lone CR; the byte fetched stays unread
  }
}

}  // namespace

void detail::skipToLineStartingWith(Reader& file, char first) {
  requireReader(file, "fgets");
  const auto wanted = static_cast<unsigned char>(first);
  // The read cursor is at the start of a line.
  if (file.read.cursor == file.read.end && !fill(file)) return;
  if (file.buffer[file.read.cursor] == wanted) return;
  std::uint32_t from = file.read.cursor + 1;
  bool afterLf = false;  // the byte before the buffer start is an LF
  for (;;) {
    if (from == 0 && file.read.end > 0) {
      // The buffer's first byte: the byte before it was the last one of
      // the buffer before.
      if (afterLf && file.buffer[0] == wanted) {
        file.read.cursor = 0;
        return;
      }
      from = 1;
    }
    if (from < file.read.end) {
      const unsigned char* hit = findAfter(file.buffer + from, file.buffer + file.read.end, '\n', wanted);
      if (hit != nullptr) {
        file.read.cursor = static_cast<std::uint32_t>(hit - file.buffer);
        return;
      }
    }
    afterLf = file.buffer[file.read.end - 1] == '\n';
    file.read.cursor = file.read.end;
    if (!fill(file)) return;
    from = 0;
  }
}

void writeText(Writer& file, std::string_view text) {
  requireWriter(file, "fputs");
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      putBytes(file, text.data(), text.size());
      return;
    }
    putBytes(file, text.data(), lf);
    putBytes(file, "\r\n", 2);
    text.remove_prefix(lf + 1);
  }
}

namespace detail {

bool nextBufferedLine(Reader& file, std::string_view& body, bool& ended) {
  requireReader(file, "fgets");
  if (file.failed) return false;
  if (file.read.cursor == file.read.end && (!fill(file) || file.failed)) return false;
  const std::uint32_t from = file.read.cursor;
  ended = lineInBuffer(file.buffer, from, file.read.end, body, file.read.cursor);
  if (!ended) {
    // The last line of the file without a line end may lie whole in the
    // buffer too; any other line goes on past it.  A CR at the buffer's end
    // stays data only if no byte follows it.
    if (file.read.offset < file.read.size) return false;
    body = std::string_view(reinterpret_cast<const char*>(file.buffer) + from, file.read.end - from);
    file.read.cursor = file.read.end;
  }
  return true;
}

void writeBytesAnew(Writer& file, std::string_view bytes) {
  requireWriter(file, "fputs");
  putBytes(file, bytes.data(), bytes.size());
}

}  // namespace detail

bool rewind(Reader& file) {
  requireReader(file, "rewind");
  // The buffer holds the file's bytes from offset - end up to offset: all
  // of them from 0 on for a source of at most one block (or none read yet).
  if (file.read.offset == file.read.end) {
    file.read.cursor = 0;
    return true;
  }
  file.read.cursor = file.read.end = 0;
  std::uint64_t at = 0;
  if (!sys().seekFile(file.handle, SeekFrom::begin, at) || at != 0) {
    file.failed = true;
    return false;
  }
  file.read.offset = 0;
  return true;
}

bool closeText(Reader& file) {
  if (file.mode < 0) ioFatal("fclose: file not open");
  const bool ok = closeEntry(file, !file.failed);
  file = Reader{};
  return ok;
}

bool closeText(Writer& file) {
  if (file.mode < 0) ioFatal("fclose: file not open");
  bool ok = empty(file) && !file.failed;
  outputClosed(file.handle);
  const Handle handle = file.handle;
  ok = closeEntry(file, ok);
  // A complete output is kept; one that failed is undone by the stop that
  // follows, through the guard's own handle.
  if (ok && isGuardedOutput(handle)) releaseOutput();
  file = Writer{};
  return ok;
}

}  // namespace textio
