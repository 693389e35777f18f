// A library preloaded into the program (LD_PRELOAD) that interrupts its
// system calls as a signal would: the first attempt of each open, read,
// write and flock the program makes fails with EINTR, and the attempt after
// it goes through.  A program that tries an interrupted call again runs as
// it would without the library; one that takes EINTR for a failure stops.
//
// KNIT_INTERRUPT names the calls to interrupt, as a list of the words open,
// read, write and flock (all of them when it is not set), and
// KNIT_INTERRUPT_LOG a file that gets one line for each call interrupted:
// the call's name, and for an open the path it was given.
#ifdef _FORTIFY_SOURCE
#undef _FORTIFY_SOURCE
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum Kind { openCall, readCall, writeCall, flockCall, kinds };
constexpr const char* kindNames[kinds] = {"open", "read", "write", "flock"};

// Whether the next attempt of a kind is interrupted: the first attempt of
// each call is, the one after it (the call tried again) goes through.
bool interruptNext[kinds] = {true, true, true, true};

bool interrupts(Kind kind) {
  const char* chosen = std::getenv("KNIT_INTERRUPT");
  if (chosen == nullptr) return true;
  const std::size_t length = std::strlen(kindNames[kind]);
  for (const char* at = std::strstr(chosen, kindNames[kind]); at != nullptr; at = std::strstr(at + 1, kindNames[kind]))
    if ((at == chosen || at[-1] == ',') && (at[length] == '\0' || at[length] == ',')) return true;
  return false;
}

// Written with the system call itself, so that the log's own writes are
// neither interrupted nor counted.
void log(Kind kind, const char* path) {
  const char* name = std::getenv("KNIT_INTERRUPT_LOG");
  if (name == nullptr) return;
  const long fd = ::syscall(SYS_openat, AT_FDCWD, name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[4096];
  std::size_t n = 0;
  for (const char* part : {kindNames[kind], path != nullptr ? " " : "", path != nullptr ? path : "", "\n"})
    for (; *part != '\0' && n < sizeof line; ++part) line[n++] = *part;
  ::syscall(SYS_write, fd, line, n);
  ::syscall(SYS_close, fd);
}

// True when this attempt is to fail with EINTR.
bool interrupted(Kind kind, const char* path = nullptr) {
  if (!interrupts(kind)) return false;
  const bool now = interruptNext[kind];
  interruptNext[kind] = !now;
  if (!now) return false;
  log(kind, path);
  errno = EINTR;
  return true;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (interrupted(openCall, path)) return -1;
  return next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (interrupted(openCall, path)) return -1;
  return next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (interrupted(openCall, path)) return -1;
  return next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (interrupted(openCall, path)) return -1;
  return next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
}

// The forms that a fortified open without a mode calls.
int __open_2(const char* path, int flags) {
  if (interrupted(openCall, path)) return -1;
  return next<int (*)(const char*, int)>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (interrupted(openCall, path)) return -1;
  return next<int (*)(const char*, int)>("__open64_2")(path, flags);
}

ssize_t read(int fd, void* into, size_t count) {
  if (interrupted(readCall)) return -1;
  return next<ssize_t (*)(int, void*, size_t)>("read")(fd, into, count);
}

ssize_t write(int fd, const void* from, size_t count) {
  if (interrupted(writeCall)) return -1;
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, from, count);
}

int flock(int fd, int operation) {
  if (interrupted(flockCall)) return -1;
  return next<int (*)(int, int)>("flock")(fd, operation);
}

}  // extern "C"
