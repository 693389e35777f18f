// What the user sees of a run besides the output file, and how it ends.
//
// A complete run says nothing and ends with status 0.  Every reported
// failure is a fatal stop: its message goes to a console made for it, the
// console title becomes "press any key to exit", the process waits for one
// key and ends with status -1.  Fatal stops never return and never flush or
// close a file.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/system.h"

namespace textio {

// The process-wide run state, set up by startRun.
struct RunState {
  Handle standardInput = noHandle;
  Handle standardOutput = noHandle;
  Handle standardError = noHandle;
  bool consoleReady = false;
  bool runFailed = false;
  std::int32_t exitStatus = 0;
};

RunState& runState();

// Fetches the three standard handles; no console yet, status 0.
void startRun();

// Writes the message bytes to standard output, nothing added, then stops.
[[noreturn]] void fatal(std::string_view message);
// Writes "IO error: ", the message and a line end to standard error, then
// stops.  Used by the text file layer.
[[noreturn]] void ioFatal(std::string_view message);

// Writes at once, unbuffered, each LF as CR LF; results are not looked at.
void writeConsole(Handle handle, std::string_view bytes);
// Sets up the console on its first call in a run.
void ensureConsole();
// Marks the run as failed and ends it.
[[noreturn]] void fatalStop();
// The last step of every run: the key wait after a failure, then the exit.
[[noreturn]] void endOfRun();
// Shows the title and reads one key (one byte) without line input or echo.
void waitForKey();

inline constexpr const char* keyWaitTitle = "press any key to exit";

}  // namespace textio
