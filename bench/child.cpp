#include "child.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

namespace bench {

ChildRun runChild(const char* program, const std::filesystem::path& dir, double timeoutSeconds) {
  // SIGCHLD stays blocked so that the end of the child can be waited for
  // with a deadline; one left pending by an earlier child is taken first.
  sigset_t childEnded;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, nullptr);
  const timespec zero{0, 0};
  while (sigtimedwait(&childEnded, nullptr, &zero) == SIGCHLD) {
  }
  // A child counts the pages it shares with this process until its exec.
  ::malloc_trim(0);

  const std::string where = dir.string();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child ends with this process, so a stopped benchmark leaves none,
    // and gets the signal mask a program expects.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigprocmask(SIG_UNBLOCK, &childEnded, nullptr);
    const int null = ::open("/dev/null", O_RDONLY);
    // A runaway is stopped at 4 GiB rather than crowding the machine.
    const rlimit memory{4ul << 30, 4ul << 30};
    if (null < 0 || ::dup2(null, 0) < 0 || ::chdir(where.c_str()) != 0 || ::setrlimit(RLIMIT_AS, &memory) != 0)
      ::_exit(126);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ChildRun run;
  if (pid < 0) {
    run.failed = true;
    return run;
  }
  const auto deadline = start + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      run.timedOut = true;
      break;
    }
    const double whole = std::floor(left);
    const timespec wait{static_cast<time_t>(whole), static_cast<long>((left - whole) * 1e9)};
    if (sigtimedwait(&childEnded, nullptr, &wait) == SIGCHLD) break;
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.failed = !run.timedOut && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return run;
}

}  // namespace bench
