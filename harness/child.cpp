#include "harness/child.h"

#include <fcntl.h>
#include <sched.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <chrono>
#include <cmath>
#include <ctime>

namespace bench {

namespace {

// Each processor's idle time so far, in clock ticks, from /proc/stat; empty
// where it cannot be read.
std::vector<unsigned long long> idleTicks() {
  std::vector<unsigned long long> idle;
  std::ifstream stat("/proc/stat");
  for (std::string line; std::getline(stat, line);) {
    unsigned cpu = 0;
    unsigned long long user, nice, system, idleNow;
    if (std::sscanf(line.c_str(), "cpu%u %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idleNow) != 5) continue;
    if (idle.size() <= cpu) idle.resize(cpu + 1, 0);
    idle[cpu] = idleNow;
  }
  return idle;
}

}  // namespace

int defaultCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  // The idlest over a short look, so that a benchmark keeps off a
  // processor that another one is already pinned to; the last on a tie.
  const std::vector<unsigned long long> before = idleTicks();
  ::usleep(500000);
  const std::vector<unsigned long long> after = idleTicks();
  int chosen = -1;
  unsigned long long most = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    const auto at = static_cast<std::size_t>(cpu);
    const unsigned long long idle = at < before.size() && at < after.size() ? after[at] - before[at] : 0;
    if (chosen < 0 || idle >= most) {
      chosen = cpu;
      most = idle;
    }
  }
  return chosen;
}

bool cpuAllowed(int cpu) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return cpu >= 0 && cpu < CPU_SETSIZE && ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
         CPU_ISSET(cpu, &allowed);
}

ChildRun runChild(const char* program, const std::filesystem::path& dir, double timeoutSeconds, int cpu) {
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
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(126);
    }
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
