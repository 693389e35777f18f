#include "textio/text_file.h"

#include <algorithm>
#include <cstring>

#include "textio/console.h"

namespace textio {

namespace {

// Three entries stand for the console streams and for "no file".
constexpr int reservedEntries = 3;
TextFile fileTable[reservedEntries + maxOpenFiles];

bool isReader(const TextFile& file) { return file.mode == modeReadText; }
bool isWriter(const TextFile& file) { return file.mode == modeAppendText; }

void requireReader(const TextFile& file, std::string_view operation) {
  if (!isReader(file)) ioFatal(std::string(operation) + ": file not open for reading");
}

void requireWriter(const TextFile& file, std::string_view operation) {
  if (!isWriter(file)) ioFatal(std::string(operation) + ": file not open for writing");
}

TextFile* freeEntry() {
  for (int i = reservedEntries; i < reservedEntries + maxOpenFiles; ++i)
    if (fileTable[i].mode < 0) return &fileTable[i];
  return nullptr;
}

// Bytes a transfer starting at `offset` may cover without crossing a block.
std::uint32_t roomInBlock(std::uint64_t offset) {
  return blockSize - static_cast<std::uint32_t>(offset % blockSize);
}

[[noreturn]] void abandonOpen(Handle handle, char* name, unsigned char* buffer,
                              std::string_view message) {
  sys().closeFile(handle);
  sys().release(name);
  if (buffer != nullptr) sys().release(buffer);
  ioFatal(message);
}

// Brings the next bytes of a reader's file into its buffer.  False when none
// came: at the end of the file, or after a failed read (which sets failed).
bool fill(TextFile& file) {
  file.readCursor = file.writeCursor = file.limit = 0;
  file.drained = false;
  file.searchedFrom = TextFile::noSearch;
  std::uint32_t want = roomInBlock(file.offset);
  std::uint32_t got = 0;
  if (!sys().readFile(file.handle, file.buffer, want, got)) {
    file.failed = true;
    return false;
  }
  if (got == 0) {
    file.drained = true;
    return false;
  }
  file.limit = std::min(got, want);
  file.offset += file.limit;
  return true;
}

// Writes a writer's waiting bytes at the system's file position.  Bytes that
// do not reach the file are dropped and the file is marked failed.
bool empty(TextFile& file) {
  std::uint32_t waiting = file.writeCursor;
  file.readCursor = file.writeCursor = 0;
  if (waiting == 0) return true;
  std::uint32_t put = 0;
  bool ok = sys().writeFile(file.handle, file.buffer, waiting, put);
  put = std::min(put, waiting);
  file.offset += put;
  file.size = std::max(file.size, file.offset);
  if (ok && put == waiting) return true;
  file.failed = true;
  return false;
}

// Places bytes in the window, opening new windows as they fill.
void putBytesSlow(TextFile& file, const char* bytes, std::size_t count) {
  while (count > 0) {
    if (file.writeCursor == file.limit) {
      empty(file);  // a failure is recorded in the failed flag
      file.limit = roomInBlock(file.offset);
    }
    std::size_t room = file.limit - file.writeCursor;
    std::size_t chunk = std::min(count, room);
    std::memcpy(file.buffer + file.writeCursor, bytes, chunk);
    file.writeCursor += static_cast<std::uint32_t>(chunk);
    bytes += chunk;
    count -= chunk;
  }
}

inline void putBytes(TextFile& file, const char* bytes, std::size_t count) {
  if (count <= file.limit - file.writeCursor) {  // the common case: it fits
    std::memcpy(file.buffer + file.writeCursor, bytes, count);
    file.writeCursor += static_cast<std::uint32_t>(count);
    return;
  }
  putBytesSlow(file, bytes, count);
}

}  // namespace

TextFile* openText(std::string_view name, int mode) {
  if (mode < modeReadText || mode > modeAppendData) ioFatal("fopen: bad mode");
  if (mode != modeReadText && mode != modeAppendText) ioFatal("fopen: mode not supported");

  char* nameCopy = static_cast<char*>(sys().allocate(name.size() + 1));
  if (nameCopy == nullptr) ioFatal("fopen: out of memory");
  std::memcpy(nameCopy, name.data(), name.size());
  nameCopy[name.size()] = '\0';

  TextFile* entry = freeEntry();
  if (entry == nullptr) ioFatal("fopen: too many open files");

  bool reader = mode == modeReadText;
  Handle handle = sys().openFile(nameCopy, reader ? Access::read : Access::readWrite,
                                 reader ? Creation::openExisting : Creation::openAlways);
  if (handle == noHandle) {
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
  }

  *entry = TextFile{};
  entry->handle = handle;
  entry->mode = mode;
  entry->name = nameCopy;
  entry->buffer = buffer;
  entry->size = size;
  entry->offset = reader ? 0 : size;
  return entry;
}

bool atEnd(const TextFile& file) {
  requireReader(file, "feof");
  return file.readCursor == file.limit && (file.offset >= file.size || file.failed || file.drained);
}

namespace {

// Searches the buffer for `byte` from `from` on.
void searchFrom(TextFile& file, std::uint32_t from, unsigned char byte) {
  const void* hit = std::memchr(file.buffer + from, byte, file.limit - from);
  file.soughtByte = byte;
  file.searchedFrom = from;
  file.foundAt =
      hit != nullptr ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(hit) - file.buffer) : file.limit;
}

// The first `byte` at or after `from` in the buffer, or the limit; searches
// again only where the last search said nothing.
inline std::uint32_t nextSought(TextFile& file, std::uint32_t from, unsigned char byte) {
  if (file.soughtByte != byte || file.searchedFrom > from || file.foundAt < from) searchFrom(file, from, byte);
  return file.foundAt;
}

// readLine; with Seek, also the index in the line of its first `byte`.
template <bool Seek>
std::size_t readLineSeeking(TextFile& file, std::string& line, unsigned char byte) {
  line.clear();
  std::size_t found = std::string::npos;
  // Notes where the line's first sought byte is, if it lies among the
  // buffer bytes [from, to) about to be appended unchanged.
  auto note = [&](std::uint32_t from, std::uint32_t to) {
    if constexpr (Seek) {
      if (found != std::string::npos) return;
      if (std::uint32_t at = nextSought(file, from, byte); at < to) found = line.size() + (at - from);
    }
  };
  for (;;) {
    if (file.readCursor == file.limit && !fill(file)) return found;
    const char* base = reinterpret_cast<const char*>(file.buffer);
    const std::uint32_t from = file.readCursor;
    const char* end = base + file.limit;
    const char* lf = static_cast<const char*>(std::memchr(base + from, '\n', end - (base + from)));
    if (lf != nullptr) {
      const auto lfAt = static_cast<std::uint32_t>(lf - base);
      // A CR right before the LF pairs with it; any other CR is data.
      if (lfAt > from && lf[-1] == '\r') {
        note(from, lfAt - 1);
        line.append(base + from, lfAt - 1 - from);
        line.push_back('\n');
      } else {
        note(from, lfAt);
        line.append(base + from, lfAt + 1 - from);
      }
      file.readCursor = lfAt + 1;
      return found;
    }
    if (end[-1] != '\r') {
      note(from, file.limit);
      line.append(base + from, file.limit - from);
      file.readCursor = file.limit;
      continue;
    }
    // The buffer ends in a CR: judge it together with the file's next byte.
    note(from, file.limit - 1);
    line.append(base + from, file.limit - 1 - from);
    file.readCursor = file.limit;
    if (!fill(file)) {
      line.push_back('\r');
      return found;
    }
    if (file.buffer[0] == '\n') {
      line.push_back('\n');
      file.readCursor = 1;
      return found;
    }
    line.push_back('\r');  // a lone CR; the byte fetched stays unread
  }
}

}  // namespace

void readLine(TextFile& file, std::string& line) {
  requireReader(file, "fgets");
  readLineSeeking<false>(file, line, 0);
}

std::size_t readLineFinding(TextFile& file, std::string& line, char byte) {
  requireReader(file, "fgets");
  return readLineSeeking<true>(file, line, static_cast<unsigned char>(byte));
}

void skipToLineStartingWith(TextFile& file, char first) {
  requireReader(file, "fgets");
  const auto wanted = static_cast<unsigned char>(first);
  // The read cursor is at the start of a line.
  if (file.readCursor == file.limit && !fill(file)) return;
  if (file.buffer[file.readCursor] == wanted) return;
  std::uint32_t from = file.readCursor + 1;
  bool afterLf = false;  // the byte before the buffer start is an LF
  for (;;) {
    while (from < file.limit) {
      const void* hit = std::memchr(file.buffer + from, wanted, file.limit - from);
      if (hit == nullptr) break;
      auto at = static_cast<std::uint32_t>(static_cast<const unsigned char*>(hit) - file.buffer);
      if (at == 0 ? afterLf : file.buffer[at - 1] == '\n') {
        file.readCursor = at;
        return;
      }
      from = at + 1;
    }
    afterLf = file.buffer[file.limit - 1] == '\n';
    file.readCursor = file.limit;
    if (!fill(file)) return;
    from = 0;
  }
}

void writeText(TextFile& file, std::string_view text) {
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

bool rewind(TextFile& file) {
  requireReader(file, "rewind");
  // The buffer holds the file's bytes from offset - limit up to offset.
  if (file.limit > 0 && file.offset == file.limit) {
    file.readCursor = 0;
    return true;
  }
  file.readCursor = file.writeCursor = file.limit = 0;
  file.drained = false;
  file.searchedFrom = TextFile::noSearch;
  std::uint64_t at = 0;
  if (!sys().seekFile(file.handle, SeekFrom::begin, at) || at != 0) {
    file.failed = true;
    return false;
  }
  file.offset = 0;
  return true;
}

bool closeText(TextFile& file) {
  if (file.mode < 0) ioFatal("fclose: file not open");
  bool ok = !file.failed;
  if (isWriter(file)) ok = empty(file) && ok;
  ok = sys().closeFile(file.handle) && ok;
  sys().release(file.name);
  sys().release(file.buffer);
  file = TextFile{};
  return ok;
}

}  // namespace textio
