// Shell commands run to their end, as the tests run the tools they look
// with (an assembler, packagers, X and Wine tools).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/spawn.h"

namespace testing_support {

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// `text` as one word of a POSIX shell command.
inline std::string quoted(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

inline CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.output.append(chunk, n);
  int raw = ::pclose(pipe);
  result.status = raw == -1 ? notWaitable : statusOf(raw);
  return result;
}

}  // namespace testing_support
