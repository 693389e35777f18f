#include "textio/process/process_state.h"

#include <exception>
#include <new>

#include "textio/output_guard.h"
#include "textio/process/fatal_stop.h"

namespace textio {

namespace {
ProcessState state;
}  // namespace

ProcessState& processState() { return state; }

void startProcess(const Operation& outermost) {
  sys().startProcess();
  state = ProcessState{};
  state.operation = &outermost;
  state.standardInput = sys().stdHandle(StdStream::input);
  state.standardOutput = sys().stdHandle(StdStream::output);
  state.standardError = sys().stdHandle(StdStream::error);
  // Every allocation that finds no memory calls this before it would throw;
  // and should an exception escape all the same (none is caught anywhere),
  // it ends as the same stop.
  std::set_new_handler(outOfMemory);
  std::set_terminate(outOfMemory);
}

void outOfMemory() {
  static bool stopping = false;
  if (stopping) {  // the stop itself found no memory: end without a word
    undoOutput();
    state.runFailed = true;
    state.exitStatus = -1;
    sys().exitProcess(state.exitStatus);
  }
  stopping = true;
  const Operation& operation = *state.operation;
  if (operation.textLayer) ioFatal(operation.outOfMemory);
  fatal(operation.outOfMemory);
}

}  // namespace textio
