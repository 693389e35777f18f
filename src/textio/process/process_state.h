// The process-wide state of a run: the standard handles, whether the
// console is set up, whether the run failed, the exit status, and the
// operation in progress, which a stop for running out of memory names.
#pragma once

#include <cstdint>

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

}  // namespace textio
