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
#include <cstdlib>
#include <ctime>

namespace harness {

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

// A descriptor opened only to be copied onto a standard stream is closed,
// unless it is one itself (it was opened where a stream was missing).
void keepOnlyStandard(int fd) {
  if (fd > 2) ::close(fd);
}

// The child's side of startChild: its set-up in order, the standard input
// last of the streams, so that no descriptor opened here can land on a
// closed 0; then the body.  `unblock`, if given, is what the parent blocked
// for its own wait.
[[noreturn]] void becomeChild(const ChildSetUp& setUp, const std::function<void()>& body, const sigset_t* unblock) {
  if (setUp.endsWithParent) ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (unblock != nullptr) sigprocmask(SIG_UNBLOCK, unblock, nullptr);
  if (!setUp.terminal.empty()) {
    ::setsid();
    const int tty = ::open(setUp.terminal.c_str(), O_RDWR);  // becomes the controlling terminal
    if (tty < 0) ::_exit(childCantSetUp);
    for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
    if (tty > 2) ::close(tty);
  }
  if (!setUp.dir.empty() && ::chdir(setUp.dir.c_str()) != 0) ::_exit(childCantEnterDirectory);
  if (!setUp.logs.empty()) {
    const int out = ::open((setUp.logs / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((setUp.logs / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(childCantOpenLogs);
    ::dup2(out, 1);
    ::dup2(err, 2);
    keepOnlyStandard(out), keepOnlyStandard(err);
  }
  if (int unread[2]; setUp.unreadOutput && ::pipe(unread) == 0) {
    ::dup2(unread[1], 1);
    ::close(unread[0]);
    ::close(unread[1]);
  }
  if (setUp.input == closedInput) {
    ::close(0);
  } else if (setUp.input == nullInput) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0) ::_exit(childCantSetUp);
    keepOnlyStandard(null);
  } else if (setUp.input >= 0) {
    ::dup2(setUp.input, 0);
  }
  if (setUp.ownSession) {
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
  }
  const auto limit = [](int resource, const std::optional<rlim_t>& value) {
    if (!value) return;
    const rlimit both{*value, *value};
    if (::setrlimit(resource, &both) != 0) ::_exit(childCantSetUp);
  };
  limit(RLIMIT_FSIZE, setUp.fileSizeLimit);
  limit(RLIMIT_AS, setUp.addressSpaceLimit);
  if (setUp.cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(setUp.cpu, &one);
    if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(childCantSetUp);
  }
  for (const auto& [name, value] : setUp.environment) ::setenv(name.c_str(), value.c_str(), 1);
  body();
  ::_exit(0);
}

}  // namespace

pid_t startChild(const ChildSetUp& setUp, const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) becomeChild(setUp, body, nullptr);
  return pid;
}

void execute(std::vector<std::string> words, const char* shownName) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string shown = shownName != nullptr ? shownName : words.front();
  argv.front() = shown.data();
  ::execvp(words.front().c_str(), argv.data());
  ::_exit(childCantExec);
}

int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : signalled(WTERMSIG(raw)); }

int waitFor(pid_t pid) {
  // Only an interrupted wait is tried again: a pid that is no child of
  // ours, or one already reaped, would otherwise loop for ever.
  int raw = 0;
  for (;;) {
    if (::waitpid(pid, &raw, 0) >= 0) break;
    if (errno != EINTR) return notWaitable;
  }
  return statusOf(raw);
}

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

ChildRun runChild(const ChildSetUp& setUp, const std::function<void()>& body, double timeoutSeconds) {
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

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) becomeChild(setUp, body, &childEnded);
  ChildRun run;
  if (pid < 0) return run;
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
  int raw = 0;
  rusage usage{};
  pid_t ended;
  while ((ended = ::wait4(pid, &raw, 0, &usage)) < 0 && errno == EINTR) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.status = ended == pid ? statusOf(raw) : notWaitable;
  return run;
}

}  // namespace harness
