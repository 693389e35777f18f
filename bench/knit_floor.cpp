// The design floor: the I/O a merge has to do and nothing more, straight on
// the system calls.  It opens gmp2.s for appending and, for each of the
// seven sources, reads it in 4096-byte block-aligned transfers looking at
// every line start (each LF found, the byte after it peeked at, as a label
// pass must), rewinds it, reads it again and writes its text with CR LF line
// ends in 4096-byte windows aligned to the output's blocks.  No renaming:
// knit_bench compares the merge with this.
//
// Run it in the directory that holds gmp-2.0.2/mpn/tmp-*.s.  It exits 0, or
// 1 after a message when a file cannot be opened or a transfer fails; it
// takes no argument but --help (2 for any other).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t block = 4096;
const char* const inputs[] = {"add_n.s", "addmul_1.s", "lshift.s", "mul_1.s", "rshift.s", "sub_n.s", "submul_1.s"};

[[noreturn]] void fail(const char* what, const char* name) {
  std::fprintf(stderr, "knit_floor: %s %s\n", what, name);
  std::exit(1);
}

// Kept where the compiler cannot drop the label pass's work.
volatile std::size_t lineStartsWithL = 0;

int openLocked(const char* name, int flags) {
  const int fd = ::open(name, flags | O_CLOEXEC, 0666);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) fail("can't open", name);
  return fd;
}

// The output: bytes wait in one buffer and go out when the window, which
// ends at the file's next 4096-byte boundary, is full.
struct Output {
  int fd;
  char buffer[block];
  std::size_t used = 0;
  std::size_t window = block;

  void flush() {
    if (used != 0 && ::write(fd, buffer, used) != static_cast<ssize_t>(used)) fail("can't write", "gmp2.s");
    used = 0;
    window = block;
  }
  void put(const char* bytes, std::size_t count) {
    while (count > 0) {
      if (used == window) flush();
      const std::size_t step = count < window - used ? count : window - used;
      std::memcpy(buffer + used, bytes, step);
      used += step;
      bytes += step;
      count -= step;
    }
  }
};

// One transfer: the rest of the block at `offset`, never past `size`.
std::size_t readBlock(int fd, char* buffer, std::size_t offset, std::size_t size, const char* name) {
  std::size_t want = block - offset % block;
  if (want > size - offset) want = size - offset;
  const ssize_t got = ::read(fd, buffer, want);
  if (got <= 0) fail("can't read", name);
  return static_cast<std::size_t>(got);
}

// The label pass: every line start looked at.
void scanLines(int fd, char* buffer, std::size_t size, const char* name) {
  std::size_t starts = 0;
  bool atLineStart = true;
  for (std::size_t offset = 0; offset < size;) {
    const std::size_t got = readBlock(fd, buffer, offset, size, name);
    offset += got;
    const char* p = buffer;
    const char* end = buffer + got;
    if (atLineStart) starts += *p == 'L';
    atLineStart = false;
    while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      p = static_cast<const char*>(lf) + 1;
      if (p == end) {
        atLineStart = true;  // the next byte is in the next block
        break;
      }
      starts += *p == 'L';
    }
  }
  lineStartsWithL = lineStartsWithL + starts;
}

// The copy pass: an LF that a CR does not precede gets one, so that both
// LF and CR LF line ends come out as CR LF; a lone CR stays as it is.
void copyLines(int fd, char* buffer, std::size_t size, bool buffered, Output& out, const char* name) {
  char before = 0;  // the byte before the block
  for (std::size_t offset = 0; offset < size;) {
    const std::size_t got = buffered ? size : readBlock(fd, buffer, offset, size, name);
    offset += got;
    const char* p = buffer;
    const char* end = buffer + got;
    while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      const char* lf = static_cast<const char*>(found);
      const bool hasCR = (lf == buffer ? before : lf[-1]) == '\r';
      const std::size_t length = static_cast<std::size_t>(lf - p);
      if (out.used + length + 2 <= out.window) {
        // The usual line: it fits in the window as it is.
        std::memcpy(out.buffer + out.used, p, length);
        out.used += length;
        if (!hasCR) out.buffer[out.used++] = '\r';
        out.buffer[out.used++] = '\n';
      } else {
        out.put(p, length);
        out.put(hasCR ? "\n" : "\r\n", hasCR ? 1 : 2);
      }
      p = lf + 1;
    }
    out.put(p, static_cast<std::size_t>(end - p));
    before = end[-1];
  }
}

// At namespace scope, so that no guard of the C++ runtime is needed.
Output out;

const char usage[] =
    "usage: knit_floor\n"
    "The design floor that knit_bench times knitsources against: the I/O of a\n"
    "merge and nothing more.  In the current directory it reads each of the seven\n"
    "sources gmp-2.0.2/mpn/tmp-*.s twice in 4 KiB block-aligned transfers,\n"
    "looking at every line start on the first pass, and appends its text to\n"
    "gmp2.s with CR LF line ends in 4 KiB windows; no label is renamed.\n"
    "It exits 0, or 1 after a message when a file can't be opened, read or\n"
    "written.  -h, --help: print this and exit.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      std::fputs(usage, stdout);
      return 0;
    }
    std::fprintf(stderr, "knit_floor: takes no argument but --help, not '%s'\n", argv[1]);
    return 2;
  }
  out.fd = openLocked("gmp2.s", O_RDWR | O_CREAT);
  const off_t oldEnd = ::lseek(out.fd, 0, SEEK_END);
  if (oldEnd < 0) fail("can't seek to the end of", "gmp2.s");
  out.window = block - static_cast<std::size_t>(oldEnd) % block;

  static char buffer[block];
  char name[64];
  for (const char* input : inputs) {
    std::snprintf(name, sizeof name, "gmp-2.0.2/mpn/tmp-%s", input);
    const int fd = openLocked(name, O_RDONLY);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fail("not a regular file:", name);
    const auto size = static_cast<std::size_t>(st.st_size);
    scanLines(fd, buffer, size, name);
    // A source that fits in one block is still in the buffer.
    const bool buffered = size <= block;
    if (!buffered && ::lseek(fd, 0, SEEK_SET) != 0) fail("can't rewind", name);
    copyLines(fd, buffer, size, buffered, out, name);
    ::close(fd);
  }
  out.flush();
  ::close(out.fd);
  return 0;
}
