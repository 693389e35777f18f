// Child processes of the tests and the benchmark, all started one way: a
// child set up as asked (its directory, its standard streams, its session
// and signals, its limits, its processor, its environment) that then runs
// what the caller gives it, which becomes a program or runs a merge
// in-process; and its end waited for, or waited for within a time and
// measured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// How a child ends when it cannot become what it was started for: none of
// these statuses is one that the program itself gives (0 and 255).
inline constexpr int childCantEnterDirectory = 120;
inline constexpr int childCantOpenLogs = 121;
inline constexpr int childCantExec = 122;
inline constexpr int childCantSetUp = 123;  // a limit or the processor refused
// A status past any exit status: the child was ended by a signal, whose
// number is added to it; signalled(SIGPIPE) is the status of a child that
// SIGPIPE ended.
inline constexpr int signalledBase = 1000;
inline constexpr int signalled(int signal) { return signalledBase + signal; }
// waitFor's answer when the child cannot be waited for at all.
inline constexpr int notWaitable = -2;

// What ChildSetUp::input may be besides a descriptor.
inline constexpr int keptInput = -1;    // the parent's standard input
inline constexpr int nullInput = -2;    // /dev/null
inline constexpr int closedInput = -3;  // none at all

struct ChildSetUp {
  // A terminal (a pseudo-terminal's name) that becomes its controlling
  // terminal, in a session of its own, and its standard streams, before
  // the streams below are set.
  std::string terminal;
  std::filesystem::path dir;   // where it works (empty: where the parent does)
  std::filesystem::path logs;  // standard output and error into its files "stdout" and "stderr" (empty: kept)
  int input = keptInput;       // standard input: a descriptor, or one of the above; set last of the streams
  bool unreadOutput = false;   // standard output a pipe that nobody reads
  // No controlling terminal, and a broken pipe and the file size limit at
  // their default actions, whatever the parent does with them.
  bool ownSession = false;
  bool endsWithParent = false;  // killed when the parent ends
  std::optional<rlim_t> fileSizeLimit;
  std::optional<rlim_t> addressSpaceLimit;  // bytes
  int cpu = -1;                             // the one processor it runs on (-1: any)
  std::vector<std::pair<std::string, std::string>> environment;  // set for it
};

// Forks a child set up as `setUp` says, in which `body` runs; a body that
// returns ends the child with status 0.  The child's pid, or -1.
pid_t startChild(const ChildSetUp& setUp, const std::function<void()>& body);

// In a child: becomes the program `words` name (looked up on PATH), with
// the rest of them as its arguments and `shownName`, if given, as its
// argv[0]; ends with childCantExec where it cannot.
[[noreturn]] void execute(std::vector<std::string> words, const char* shownName = nullptr);

// A status as waitpid reports it, as the tests name it: the exit status,
// or signalled(the signal) for a child that a signal ended.
int statusOf(int raw);

// The child's status once it has ended, or notWaitable.
int waitFor(pid_t pid);

struct ChildRun {
  int status = notWaitable;  // as waitFor gives it
  double seconds = 0;        // from the fork to the end of the child
  long peakKiB = 0;          // the child's own peak resident memory
  bool timedOut = false;
  bool completed() const { return !timedOut && status == 0; }
};

// Starts a child as startChild does, kills it after `timeoutSeconds`, and
// measures it.
ChildRun runChild(const ChildSetUp& setUp, const std::function<void()>& body, double timeoutSeconds);

// The processor that runs taken in turns are pinned to when none is
// chosen: of those this process may run on, the one most idle over half a
// second.
int defaultCpu();

// Whether this process may run on `cpu`.
bool cpuAllowed(int cpu);

}  // namespace harness
