// Running the built program in a temporary directory and looking at what it
// left: its streams, its status and the files.
//
// KNIT_PROGRAM names the program to run (default: the native build) and
// KNIT_RUNNER an optional command to run it with, such as a Windows
// emulator; KNIT_WINDOWS=1 says that the program is the Windows build.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace testing_support {

// How a child of the tests ends when it cannot become the program: these
// statuses are none that the program itself gives (0 and 255).
inline constexpr int childCantEnterDirectory = 120;
inline constexpr int childCantOpenLogs = 121;
inline constexpr int childCantExec = 122;
// A status past any exit status: the child was ended by a signal, whose
// number is added to it; signalled(SIGPIPE) is the status of a child that
// SIGPIPE ended.
inline constexpr int signalledBase = 1000;
inline constexpr int signalled(int signal) { return signalledBase + signal; }
// waitFor's answer when the child cannot be waited for at all.
inline constexpr int notWaitable = -2;

// In a child that runs a merge in-process: works in `dir`, reads nothing
// from standard input and writes its standard output and error to the files
// "stdout" and "stderr" in `logs`.  False when it cannot enter `dir`.
inline bool enterMergeChild(const fs::path& dir, const fs::path& logs) {
  if (::chdir(dir.c_str()) != 0) return false;
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open((logs / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = ::open((logs / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  return true;
}

inline bool runsWindowsBuild() {
  const char* flag = std::getenv("KNIT_WINDOWS");
  return flag != nullptr && std::string(flag) == "1";
}

struct RunOptions {
  std::string input;               // standard input bytes (a file)
  bool closeStandardInput = false;  // start with no standard input at all
  bool unreadOutput = false;        // standard output a pipe that nobody reads
  std::optional<rlim_t> fileSizeLimit;
  std::optional<rlim_t> addressSpaceLimit;  // bytes of address space
  std::vector<std::pair<std::string, std::string>> environment;  // set for the program
};

struct RunResult {
  int status = -1;  // exit status, or signalled(signal number)
  std::string out, err;
};

struct Started {
  pid_t pid = -1;
  int keyboard = -1;  // write end of the child's standard input
};

inline std::vector<std::string> commandLine() {
  std::vector<std::string> args;
  if (const char* runner = std::getenv("KNIT_RUNNER"); runner != nullptr && *runner) {
    std::istringstream words(runner);
    for (std::string word; words >> word;) args.push_back(word);
  }
  const char* program = std::getenv("KNIT_PROGRAM");
  args.push_back(program != nullptr && *program ? program : KNIT_PROGRAM_PATH);
  return args;
}

// In a child process: becomes the program (or its runner).
[[noreturn]] inline void execProgram() {
  std::vector<std::string> args = commandLine();
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(childCantExec);
}

// Starts the program in `dir` with the given standard input descriptor and
// standard output and error going to files in `logs`.
inline pid_t spawn(const fs::path& dir, const fs::path& logs, int inputFd, const RunOptions& options) {
  std::string out = (logs / "stdout").string(), err = (logs / "stderr").string();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(childCantEnterDirectory);
  int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (o < 0 || e < 0) ::_exit(childCantOpenLogs);
  ::dup2(o, 1);
  ::dup2(e, 2);
  if (int unread[2]; options.unreadOutput && ::pipe(unread) == 0) {
    ::dup2(unread[1], 1);
    ::close(unread[0]);
    ::close(unread[1]);
  }
  // Last, so that no descriptor opened here can land on a closed 0.
  if (options.closeStandardInput) ::close(0);
  else if (inputFd >= 0) ::dup2(inputFd, 0);
  ::setsid();  // no controlling terminal: nothing may reach one
  // The program starts with a broken pipe and the file size limit at
  // their default actions, whatever this process does with them, so that
  // what it ignores it ignores itself.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  if (options.fileSizeLimit) {
    rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.addressSpaceLimit) {
    rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
  execProgram();
}

// A status as waitpid reports it, as the tests name it: the exit status,
// or signalled(the signal) for a child that a signal ended.
inline int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : signalled(WTERMSIG(raw)); }

inline int waitFor(pid_t pid) {
  // Only an interrupted wait is tried again: a pid that is no child of
  // ours, or one already reaped, would otherwise loop for ever.
  int raw = 0;
  for (;;) {
    if (::waitpid(pid, &raw, 0) >= 0) break;
    if (errno != EINTR) return notWaitable;
  }
  return statusOf(raw);
}

// The number of the system call that the process `pid` waits in, as
// /proc shows it, or -1 while it runs or when it cannot be looked at.
inline long waitingIn(pid_t pid) {
  const std::string shown = readBytes("/proc/" + std::to_string(pid) + "/syscall");
  if (shown.empty() || shown[0] < '0' || shown[0] > '9') return -1;
  return std::strtol(shown.c_str(), nullptr, 10);
}

// Waits until the child `pid` waits in one of the system calls `numbers`;
// false if it ends first (it stays waitable) or has not got there in a
// minute.
inline bool waitUntilWaitingIn(pid_t pid, std::initializer_list<long> numbers) {
  for (int tries = 0; tries < 6000; ++tries) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
      return false;
    const long now = waitingIn(pid);
    for (long number : numbers)
      if (now == number) return true;
    ::usleep(10000);
  }
  return false;
}

// The system calls a process may wait in for a byte to read.
inline const std::initializer_list<long> readWaits = {
    SYS_read, SYS_ppoll, SYS_pselect6,
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_select
    SYS_select,
#endif
};

// Runs to the end with standard input read from a file holding options.input.
inline RunResult runIn(const fs::path& dir, const RunOptions& options = {}) {
  TempDir logs;
  writeBytes(logs / "stdin", options.input);
  int in = ::open((logs / "stdin").c_str(), O_RDONLY);
  RunResult result;
  result.status = waitFor(spawn(dir, logs.path(), in, options));
  ::close(in);
  result.out = readBytes(logs / "stdout");
  result.err = readBytes(logs / "stderr");
  return result;
}

// Starts the program with a pipe as standard input, for a caller that
// decides when the key is pressed.
class Interactive {
 public:
  explicit Interactive(const fs::path& dir) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = spawn(dir, logs_.path(), fds[0], {});
    ::close(fds[0]);
    keyboard_ = fds[1];
  }
  ~Interactive() {
    if (keyboard_ >= 0) ::close(keyboard_);
    if (pid_ > 0 && !finished_) waitFor(pid_);
  }
  bool running() {
    int raw;
    if (finished_) return false;
    if (::waitpid(pid_, &raw, WNOHANG) == 0) return true;
    finished_ = true;
    return false;
  }
  // Waits until the program has written its message, and so reached the
  // key wait; false if it ended or 60 seconds passed first.
  bool waitForMessage() {
    for (int tries = 0; tries < 6000; ++tries) {
      if (!readBytes(logs_ / "stdout").empty() || !readBytes(logs_ / "stderr").empty()) return running();
      if (!running()) return false;
      ::usleep(10000);
    }
    return false;
  }
  void pressKey() {
    [[maybe_unused]] auto n = ::write(keyboard_, "k", 1);
  }
  RunResult finish() {
    RunResult result;
    result.status = waitFor(pid_);
    finished_ = true;
    result.out = readBytes(logs_ / "stdout");
    result.err = readBytes(logs_ / "stderr");
    return result;
  }

 private:
  TempDir logs_;
  pid_t pid_ = -1;
  int keyboard_ = -1;
  bool finished_ = false;
};

}  // namespace testing_support
