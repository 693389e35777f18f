// What the user sees of a run besides the output file: the console that a
// failure's message makes, the key wait, and the answers of the command
// line.  A complete run shows none of it.
#pragma once

#include <string_view>

#include "textio/system.h"

namespace textio {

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
// Shows the title and reads one key (one byte) without line input or echo.
void waitForKey();

inline constexpr const char* keyWaitTitle = "press any key to exit";

}  // namespace textio
