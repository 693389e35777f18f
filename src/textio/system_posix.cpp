// POSIX backend of the system seam.
//
// Files: names arrive with backslash separators and go to the system with
// '/'.  Exclusive use is an advisory whole-file lock taken without waiting
// right after the open; a file another opener has locked is refused.  Files
// are opened close-on-exec and created with mode 0666 less the umask.
//
// Console: the console is the terminal.  A standard stream that was not open
// when the process started is held on /dev/null so that no file of ours can
// take its number, and gets the controlling terminal (where there is one)
// when a console is asked for.  The title goes to the controlling terminal
// as a title sequence, never into a redirected stream; when the key is read
// from the terminal, the title is also shown there as a prompt, a line end
// follows the key and the terminal's title is put back.  While the key wait
// has the terminal without line input or echo, every signal that would end
// or stop the process (Ctrl-C, Ctrl-\, Ctrl-Z, a hang-up, a termination
// request, a timer, a user's signal) counts as the key: the terminal gets
// its settings back and the process ends as the wait would have, with
// status -1.  A signal that was ignored when the program started stays
// ignored.
//
// The undo of a failed run's output: ftruncate and unlink on the descriptor
// and the name recorded at the open, from the fatal stop or from the
// handler of a signal that would end the process during the merge.
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/system.h"

namespace textio {
namespace {

std::string systemPath(const char* name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixSystem final : public System {
 public:
  Handle openFile(const char* name, Access access, Creation creation, bool& created) override {
    const std::string path = systemPath(name);
    created = false;

    // O_NONBLOCK keeps the open itself from waiting on a FIFO; such files are
    // refused below, and the flag is dropped again for regular files.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= access == Access::read ? O_RDONLY : O_RDWR | O_APPEND;
    int fd = creation == Creation::openExisting ? openRetrying(path.c_str(), flags) : openOrCreate(path, flags, created);
    if (fd < 0) return noHandle;

    // F_SETFL sets the file status flags (O_APPEND, O_NONBLOCK and a few
    // that this open does not ask for) all at once: those of the open, but
    // O_NONBLOCK, are known here, with no call to read them back.
    std::uint64_t size = 0;
    if (!acceptable(fd, access, size) || !lockExclusive(fd) || ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
      ::close(fd);
      return noHandle;
    }
    sizeAtOpen_ = {fd, size};
    return fd;
  }

  // Right after an open, with nothing done to any file since, the size is
  // the one the open's own look at the file found.
  bool fileSize(Handle file, std::uint64_t& size) override {
    if (sizeAtOpen_.fd == file) {
      size = sizeAtOpen_.size;
      sizeAtOpen_.fd = -1;
      return true;
    }
    struct stat st;
    if (::fstat(static_cast<int>(file), &st) != 0 || st.st_size < 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool seekFile(Handle file, SeekFrom from, std::uint64_t& offset) override {
    sizeAtOpen_.fd = -1;
    off_t at = ::lseek(static_cast<int>(file), 0, from == SeekFrom::begin ? SEEK_SET : SEEK_END);
    if (at < 0) return false;
    offset = static_cast<std::uint64_t>(at);
    return true;
  }

  // Like ReadFile: waits for bytes, also on a stream that its starter left
  // non-blocking (a terminal or a pipe shared with others), whose flags are
  // not ours to change.
  bool readFile(Handle file, void* into, std::uint32_t count, std::uint32_t& got) override {
    sizeAtOpen_.fd = -1;
    const int fd = static_cast<int>(file);
    ssize_t n;
    do {
      n = ::read(fd, into, count);
    } while (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && readable(fd))));
    got = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    return n >= 0;
  }

  // Like WriteFile on a disk file: all bytes, or a failure that reports how
  // many did reach the file.
  bool writeFile(Handle file, const void* from, std::uint32_t count, std::uint32_t& put) override {
    sizeAtOpen_.fd = -1;
    put = 0;
    const char* bytes = static_cast<const char*>(from);
    while (put < count) {
      ssize_t n = ::write(static_cast<int>(file), bytes + put, count - put);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      put += static_cast<std::uint32_t>(n);
    }
    // Files never take the standard streams' numbers (see startProcess).
    if (put > 0 && file >= 1 && file <= 2) {
      lastStream_ = static_cast<int>(file);
      lastByte_ = bytes[put - 1];
    }
    return put == count;
  }

  bool closeFile(Handle file) override {
    sizeAtOpen_.fd = -1;
    return ::close(static_cast<int>(file)) == 0;
  }

  // Above the standard streams' numbers, as every file of ours.
  Handle duplicateFile(Handle file) override {
    const int fd = ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 3);
    return fd < 0 ? noHandle : fd;
  }

  // fstat and ftruncate are safe in a signal handler.
  bool truncateFile(Handle file, std::uint64_t size) override {
    struct stat st;
    const int fd = static_cast<int>(file);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int r;
    do {
      r = ::ftruncate(fd, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    return r == 0;
  }

  // The name is turned into a path in place, without memory, and unlinked
  // only while it still leads to the file that `file` is open on.
  bool removeFile(Handle file, const char* name) override {
    char path[4096];
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
      if (length + 1 == sizeof path) return false;
      path[length] = name[length] == '\\' ? '/' : name[length];
    }
    path[length] = '\0';
    struct stat held, named;
    if (::fstat(static_cast<int>(file), &held) != 0 || ::lstat(path, &named) != 0) return false;
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
    return ::unlink(path) == 0;
  }

  // Every signal whose default action ends the process, but those it
  // ignores; not the ones that stop it.  The handler runs with every
  // signal blocked.
  void catchEndingSignals(void (*handler)(int signal)) override {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    ::sigfillset(&action.sa_mask);
    forEachGuarded([&](int signal) {
      if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) return;
      struct sigaction previous {};
      if (::sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
        ::sigaction(signal, &previous, nullptr);
    });
  }

  void releaseEndingSignals(void (*handler)(int signal)) override {
    forEachGuarded([&](int signal) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != handler) return;
      struct sigaction action {};
      action.sa_handler = SIG_DFL;
      ::sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    });
  }

  // Safe in a signal handler: the default action back, the signal let
  // through and sent again.
  [[noreturn]] void endBySignal(int signal) override {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(255);  // a signal whose default action does not end the process
  }

  bool fileIdentity(const char* name, FileIdentity& identity) override {
    struct stat st;
    if (::stat(systemPath(name).c_str(), &st) != 0) return false;
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.index = static_cast<std::uint64_t>(st.st_ino);
    return true;
  }

  void* allocate(std::size_t bytes) override { return std::malloc(bytes); }
  void release(void* block) override { std::free(block); }
  // The C library maps a large block on its own pages, and grows it by
  // moving those pages (mremap on Linux), not by copying its bytes.
  void* reallocate(void* block, std::size_t bytes) override { return std::realloc(block, bytes); }


  // Runs before the program opens any file: takes note of the standard
  // streams that are not open and holds their numbers, and makes a broken
  // pipe or the file size limit show up as a failed write, not a signal.
  void startProcess() override {
    if (started_) return;
    started_ = true;
#if defined(__GLIBC__)
    // Large blocks from the system's pages, given back when freed, at a
    // fixed size: the C library would otherwise raise the size once such
    // a block is freed, and keep later ones in its heap, so that what one
    // source held stayed taken from the next.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    for (int fd = 0; fd < 3; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
      missing_[fd] = true;
      int null = openRetrying("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
  }

  Handle stdHandle(StdStream stream) override {
    int fd = static_cast<int>(stream);
    return missing_[fd] ? noHandle : fd;
  }

  bool allocConsole() override {
    bool attached = false;
    for (int fd = 0; fd < 3; ++fd) {
      if (!missing_[fd]) continue;
      int tty = openRetrying("/dev/tty", O_RDWR | O_NOCTTY);
      if (tty < 0) break;  // no controlling terminal: nothing to attach
      if (::dup2(tty, fd) == fd) {
        missing_[fd] = false;
        attached = true;
      }
      ::close(tty);
    }
    return attached;
  }

  // Takes no memory: it runs in the stop that running out of memory makes.
  // When the key is to come from the terminal (standard input is one), the
  // title is also shown on the terminal itself, on a line of its own, as a
  // terminal's title bar may not be in view; the terminal's own title is
  // pushed first, for the end of the wait to pop.  Otherwise only the title
  // is set.
  bool setConsoleTitle(const char* title) override {
    int tty = openRetrying("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return false;
    const bool prompting = ::isatty(0) == 1;
    const bool lineOpen = lineLeftOpen();
    // One block, so that it goes out in one write and takes no memory.
    char text[256];
    const int length = std::snprintf(text, sizeof text, "%s\033]0;%s\007%s%s", prompting ? pushTitle : "", title,
                                     prompting && lineOpen ? "\r\n" : "", prompting ? title : "");
    std::uint32_t put;
    const bool ok = length >= 0 && writeFile(tty, text, static_cast<std::uint32_t>(std::min<std::size_t>(
                                                             static_cast<std::size_t>(length), sizeof text - 1)),
                                             put);
    // Kept for the end of the wait, which may come in a signal: after the
    // prompt the next output starts a line of its own and the title is
    // popped; after a message left open on the terminal, the line is ended.
    if (waitTerminal < 0 && (prompting || lineOpen)) {
      waitTerminal = tty;
      leaving = prompting ? "\r\n\033[23;0t" : "\r\n";
    } else {
      ::close(tty);
    }
    return ok;
  }

  bool endKeyWait() override {
    if (waitTerminal < 0) return true;
    const bool ok = leaveTerminal();
    ::close(waitTerminal);
    waitTerminal = -1;
    return ok;
  }

  bool getConsoleMode(Handle input, std::uint32_t& mode) override {
    if (::tcgetattr(static_cast<int>(input), &saved_) != 0) return false;
    haveSaved_ = true;
    mode = ((saved_.c_lflag & ICANON) ? consoleLineInput : 0u) |
           ((saved_.c_lflag & ECHO) ? consoleEchoInput : 0u);
    return true;
  }

  // Applies `mode` to the terminal settings read by getConsoleMode, so that
  // setting back the mode read restores those settings exactly.
  bool setConsoleMode(Handle input, std::uint32_t mode) override {
    if (!haveSaved_) return false;
    struct termios t = saved_;
    if (!(mode & consoleLineInput)) {
      t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
    }
    if (!(mode & consoleEchoInput)) t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    const bool changed = (t.c_lflag & (ICANON | ECHO)) != (saved_.c_lflag & (ICANON | ECHO));
    // The settings to come back to are known before the terminal changes.
    if (changed) guardTerminal(static_cast<int>(input), saved_);
    const bool ok = ::tcsetattr(static_cast<int>(input), TCSANOW, &t) == 0;
    if (!changed) releaseTerminal();
    return ok;
  }

  [[noreturn]] void exitProcess(int status) override { ::_exit(status); }

 private:
  // Opens an existing file, or creates it and sets `created`.  A name that
  // leads nowhere through a link is created through it, without `created`:
  // that file is not one the name itself stands for.
  static int openOrCreate(const std::string& path, int flags, bool& created) {
    for (int tries = 0; tries < 4; ++tries) {
      int fd = openRetrying(path.c_str(), flags);
      if (fd >= 0 || errno != ENOENT) return fd;
      fd = openRetrying(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        created = true;
        return fd;
      }
      if (errno != EEXIST) return fd;
    }
    return openRetrying(path.c_str(), flags | O_CREAT, 0666);
  }

  // Inputs must be regular files; an output may also be a character device.
  static bool acceptable(int fd, Access access, std::uint64_t& size) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    if (S_ISREG(st.st_mode)) return true;
    return access != Access::read && S_ISCHR(st.st_mode);
  }

  // Waits until a read of `fd` would not have to: a byte, the end of the
  // input or an error has come.
  static bool readable(int fd) {
    struct pollfd ready {fd, POLLIN, 0};
    int r;
    do {
      r = ::poll(&ready, 1, -1);
    } while (r < 0 && errno == EINTR);
    return r > 0;
  }

  static bool lockExclusive(int fd) {
    int r;
    do {
      r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0;
  }

  // While the terminal is changed: the signals that would end or stop the
  // process put the settings back and end it with status -1.  These are all
  // whose default action ends or stops it, but SIGKILL and SIGSTOP, which
  // cannot be caught; the real-time signals too (see forEachGuarded).  Not
  // SIGCHLD, SIGURG, SIGWINCH or SIGCONT, which leave it running.  SIGPIPE
  // and SIGXFSZ are ignored from the start, and so stay ignored.
  static constexpr int guardedSignals[] = {
      SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
      SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS, SIGTSTP, SIGTTIN, SIGTTOU,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
#if defined(SIGPOLL) && SIGPOLL != SIGIO
      SIGPOLL,
#endif
#ifdef SIGEMT
      SIGEMT,
#endif
#ifdef SIGLOST
      SIGLOST,
#endif
  };
  static inline int guardedTerminal = -1;
  static inline struct termios guardedSettings {};
  static inline struct sigaction previousActions[NSIG];  // by signal number
  static inline bool guarding = false;

  template <typename Each>
  static void forEachGuarded(Each each) {
    for (int signal : guardedSignals) each(signal);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
#endif
  }

  static void endOnSignal(int) {
    ::tcsetattr(guardedTerminal, TCSANOW, &guardedSettings);
    leaveTerminal();
    ::_exit(255);  // a key wait only follows a fatal stop: status -1
  }

  static void guardTerminal(int terminal, const struct termios& settings) {
    if (guarding) return;
    guardedTerminal = terminal;
    guardedSettings = settings;
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    ::sigfillset(&action.sa_mask);
    forEachGuarded([&](int signal) {
      ::sigaction(signal, nullptr, &previousActions[signal]);
      // A signal that is ignored, by the starter's choice or (SIGPIPE and
      // SIGXFSZ) by this program's, stays ignored.
      if (previousActions[signal].sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
    });
    guarding = true;
  }

  static void releaseTerminal() {
    if (!guarding) return;
    forEachGuarded([](int signal) { ::sigaction(signal, &previousActions[signal], nullptr); });
    guarding = false;
  }

  // The xterm title stack: the terminal's title saved (22), and put back
  // (23) when the wait is over.
  static constexpr const char* pushTitle = "\033[22;0t";

  // True when the last bytes written to a standard stream went to a
  // terminal and did not end the line, as a message of the merge does not.
  bool lineLeftOpen() const { return lastStream_ >= 0 && lastByte_ != '\n' && ::isatty(lastStream_) == 1; }

  // After the key: what the end of the wait writes to the terminal.  Safe
  // in a signal handler.
  static bool leaveTerminal() {
    if (waitTerminal < 0) return true;
    const std::size_t length = std::strlen(leaving);
    return ::write(waitTerminal, leaving, length) == static_cast<ssize_t>(length);
  }

  // The terminal the key wait shows itself on, and what it writes there
  // when the wait is over.
  static inline int waitTerminal = -1;
  static inline const char* leaving = "";

  // The size that the last open found, for the fileSize that follows it;
  // any other call on a file forgets it (fd -1).
  struct {
    Handle fd = -1;
    std::uint64_t size = 0;
  } sizeAtOpen_;
  int lastStream_ = -1;
  char lastByte_ = '\n';
  bool started_ = false;
  bool missing_[3] = {false, false, false};
  bool haveSaved_ = false;
  struct termios saved_ {};
};

}  // namespace

System& nativeSystem() {
  static PosixSystem backend;
  return backend;
}

}  // namespace textio
