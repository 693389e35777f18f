#include "textio/process/fatal_stop.h"

#include <cstdlib>

#include "textio/output_guard.h"
#include "textio/process/console.h"
#include "textio/process/process_state.h"

namespace textio {

void fatal(std::string_view message) {
  ensureConsole();  // first, so that a stream fetched for the console is used
  writeConsole(processState().standardOutput, message);
  fatalStop();
}

void ioFatal(std::string_view message) {
  ensureConsole();
  const Handle error = processState().standardError;
  writeConsole(error, "IO error: ");
  writeConsole(error, message);
  writeConsole(error, "\n");
  fatalStop();
}

void fatalStop() {
  processState().runFailed = true;
  // Explicitly, before the wait: no destructor runs and nothing is flushed.
  undoOutput();
  releaseOutputSignals();
  endOfRun();
}

void endOfRun() {
  ProcessState& state = processState();
  if (state.runFailed) waitForKey();
  if (state.runFailed && state.exitStatus == 0) state.exitStatus = -1;
  sys().exitProcess(state.exitStatus);
  std::abort();  // a backend's exit does not return
}

}  // namespace textio
