// How a run ends.  A complete run says nothing and ends with status 0.
// Every reported failure is a fatal stop: its message goes to a console
// made for it, the console title becomes "press any key to exit", the
// process waits for one key and ends with status -1.  Fatal stops never
// return and never flush or close a file: the undo of the output
// (output_guard.h) is the only thing they do to one.
#pragma once

#include <string_view>

namespace textio {

// Writes the message bytes to standard output, nothing added, then stops.
[[noreturn]] void fatal(std::string_view message);
// Writes "IO error: ", the message and a line end to standard error, then
// stops.  Used by the text file layer.
[[noreturn]] void ioFatal(std::string_view message);

// Marks the run as failed and ends it.
[[noreturn]] void fatalStop();
// The last step of every run: the key wait after a failure, then the exit.
[[noreturn]] void endOfRun();

}  // namespace textio
