// What the command line asks for.  The merge itself takes no arguments;
// --help (-h, and on Windows /?) and --version answer with a text and
// change no file.  Any other argument that looks like an option (begins
// with '-', and on Windows also '/') is refused, so that a mistyped option
// does not merge; "--" ends the options.  Every other argument, such as the
// paths Explorer passes for files dropped on the program, is ignored, as it
// always was.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace merge {

enum class Request { merge, help, version, refused };

// An option that is not known, before any "--", refuses the whole command
// line, wherever it stands; otherwise the first argument that asks for a
// text decides.  `windowsForms` takes the Windows forms: /? as well, and
// '/' as the start of an option.
Request requestOf(std::span<const char* const> arguments, bool windowsForms);
// The option that refuses the command line (the first unknown one), or an
// empty view when none does.
std::string_view unknownOption(std::span<const char* const> arguments, bool windowsForms);

// The texts, with `lineEnd` after each line.  The usage gives the failure
// status as the platform's shells show it.
std::string usageText(bool windowsForms, std::string_view lineEnd);
std::string versionText(std::string_view lineEnd);
// The one line that refuses `option`, pointing at --help.
std::string refusalText(std::string_view option, std::string_view lineEnd);

}  // namespace merge
