// The program run on a pseudo-terminal, as a user runs it from a shell.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/spawn.h"

namespace testing_support {

// The program on a pseudo-terminal that is its controlling terminal and
// its standard streams, but for `closed` (-1: none), which is missing at
// the start, and `redirected` (-1: none), which is a file "redirected" in
// `dir` (standard input: /dev/null); the signals `ignored` are ignored
// when it starts.  The terminal does no output processing, so that the
// bytes read are the bytes written; `adjust`, if given, changes its
// settings, or the terminal's open file itself, before the program starts.
struct OnTerminal {
  int master = -1;
  pid_t pid = -1;
  std::string shown;  // what it wrote to the terminal up to the wait
  bool raw = false;   // the key wait turned off line input and echo
  termios during{};   // the terminal's settings once the key wait had them
  std::string after;  // what it wrote to the terminal after the wait
  termios left{};     // the terminal's settings once the program had ended
};

inline const std::string titleSequence = "\033]0;press any key to exit\007";

// The terminal's output from now on, until `done` holds for it or the
// program has ended and nothing more comes (at most five seconds).
template <typename Done>
void readTerminal(OnTerminal& t, std::string& into, Done done) {
  for (int tries = 0; tries < 250 && !done(into); ++tries) {
    char chunk[256];
    pollfd ready{t.master, POLLIN, 0};
    if (::poll(&ready, 1, 20) <= 0) continue;
    const ssize_t n = ::read(t.master, chunk, sizeof chunk);
    if (n <= 0) break;  // the program has ended and the terminal is closed
    into.append(chunk, static_cast<std::size_t>(n));
  }
}

inline OnTerminal startOnTerminal(const fs::path& dir, int closed, const std::vector<int>& ignored = {},
                                  int redirected = -1, void (*adjust)(int terminal, termios&) = nullptr) {
  OnTerminal t;
  t.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (t.master < 0 || ::grantpt(t.master) != 0 || ::unlockpt(t.master) != 0) return t;
  const std::string slave = ::ptsname(t.master);
  t.pid = harness::startChild({.terminal = slave, .dir = dir}, [&] {
    termios settings{};
    ::tcgetattr(0, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (adjust != nullptr) adjust(0, settings);
    ::tcsetattr(0, TCSANOW, &settings);
    if (closed >= 0) ::close(closed);
    if (redirected >= 0) {
      const int file = redirected == 0 ? ::open("/dev/null", O_RDONLY) : ::open("redirected", O_WRONLY | O_CREAT, 0644);
      ::dup2(file, redirected);
      ::close(file);
    }
    for (int signal : ignored) ::signal(signal, SIG_IGN);
    execProgram();
  });
  // Up to the title, and on to the prompt when the key is read from the
  // terminal.
  const bool prompting = redirected != 0;
  readTerminal(t, t.shown, [&](const std::string& shown) {
    const std::size_t title = shown.find(titleSequence);
    return title != std::string::npos &&
           (!prompting || shown.find("press any key to exit", title + titleSequence.size()) != std::string::npos);
  });
  if (!prompting) return t;
  for (int tries = 0; tries < 200 && !t.raw; ++tries) {  // the wait sets the mode after the title
    termios& during = t.during;
    if (::tcgetattr(t.master, &during) == 0 && !(during.c_lflag & ICANON) && !(during.c_lflag & ECHO)) t.raw = true;
    else ::usleep(10000);
  }
  return t;
}

// Whether the program has neither ended nor stopped; it stays waitable.
inline bool stillRunning(const OnTerminal& t) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(t.pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// The status once the program has ended (killed if it has not within five
// seconds, which fails), and whether the terminal has line input and echo;
// what it wrote after the wait goes to `t.after`.
inline std::pair<int, bool> endOnTerminal(OnTerminal& t) {
  int raw = 0;
  pid_t done = 0;
  for (int tries = 0; tries < 500 && done == 0; ++tries) {
    done = ::waitpid(t.pid, &raw, WNOHANG);
    if (done == 0) ::usleep(10000);
  }
  if (done == 0) ::kill(t.pid, SIGKILL), ::waitpid(t.pid, &raw, 0);
  EXPECT_NE(done, 0) << "the wait must end";
  readTerminal(t, t.after, [](const std::string&) { return false; });
  termios& after = t.left;
  EXPECT_EQ(::tcgetattr(t.master, &after), 0);
  ::close(t.master);
  return {statusOf(raw), (after.c_lflag & ICANON) && (after.c_lflag & ECHO)};
}

}  // namespace testing_support
