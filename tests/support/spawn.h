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

#include "harness/child.h"
#include "support/files.h"

namespace testing_support {

// A child's statuses and its end, as the harness's runner gives them.
using harness::childCantEnterDirectory;
using harness::childCantExec;
using harness::childCantOpenLogs;
using harness::notWaitable;
using harness::signalled;
using harness::signalledBase;
using harness::statusOf;
using harness::waitFor;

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
[[noreturn]] inline void execProgram() { harness::execute(commandLine()); }

// Starts the program in `dir` with the given standard input descriptor
// (-1: this process's) and standard output and error going to files in
// `logs`, in a session of its own.
inline pid_t spawn(const fs::path& dir, const fs::path& logs, int inputFd, const RunOptions& options) {
  const harness::ChildSetUp setUp{
      .dir = dir,
      .logs = logs,
      .input = options.closeStandardInput ? harness::closedInput : inputFd,
      .unreadOutput = options.unreadOutput,
      .ownSession = true,  // no controlling terminal: nothing may reach one
      .fileSizeLimit = options.fileSizeLimit,
      .addressSpaceLimit = options.addressSpaceLimit,
      .environment = options.environment};
  return harness::startChild(setUp, execProgram);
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
