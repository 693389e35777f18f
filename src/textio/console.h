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

// An operation of the run, as the stop that running out of memory inside it
// names it.  The merge's operations report as `fatal` does, the text file
// layer's as `ioFatal` does.
struct Operation {
  bool textLayer;
  const char* outOfMemory;  // the whole message, such as "readLine: out of memory"
};

// The process-wide state of the program, set up by startProcess.
struct ProcessState {
  Handle standardInput = noHandle;
  Handle standardOutput = noHandle;
  Handle standardError = noHandle;
  bool consoleReady = false;
  bool runFailed = false;
  std::int32_t exitStatus = 0;
  // The operation in progress; never null once startProcess has run.
  const Operation* operation = nullptr;
};

ProcessState& processState();

// The start of the process: the system's own set-up of it, then the
// three standard handles; no console yet, status 0.  From then on running
// out of memory anywhere is a fatal stop that names the operation in
// progress, `outermost` when no inner one is: no exception travels, no
// destructor runs.
void startProcess(const Operation& outermost);

// Makes `operation` the one in progress for the life of this object.  The
// stop never comes back here, so the previous operation is put back only on
// the way out of a completed step.
class InOperation {
 public:
  explicit InOperation(const Operation& operation) : previous_(processState().operation) {
    processState().operation = &operation;
  }
  ~InOperation() { processState().operation = previous_; }
  InOperation(const InOperation&) = delete;
  InOperation& operator=(const InOperation&) = delete;

 private:
  const Operation* previous_;
};

// The stop for running out of memory in the operation in progress.
[[noreturn]] void outOfMemory();

// Writes the message bytes to standard output, nothing added, then stops.
[[noreturn]] void fatal(std::string_view message);
// Writes "IO error: ", the message and a line end to standard error, then
// stops.  Used by the text file layer.
[[noreturn]] void ioFatal(std::string_view message);

// The answer to a request of the command line (help, version): the bytes as
// they are, to standard output.  A windowed program that has no standard
// output writes to the console of the program that started it, if any;
// nothing else of the run changes.
void writeAnswer(std::string_view text);
// The same to standard error, for a command line that is refused.
void writeRefusal(std::string_view text);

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
