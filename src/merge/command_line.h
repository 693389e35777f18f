// What the command line asks for.  The merge itself takes no arguments;
// --help (-h, and on Windows /?) and --version answer with a text and
// change no file.  Any other argument is ignored, as it always was, so that
// scripts and shortcuts that pass one keep merging.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace merge {

enum class Request { merge, help, version };

// The first argument after the program's name that asks for a text decides;
// `windowsForms` accepts the Windows form /? as well.
Request requestOf(std::span<const char* const> arguments, bool windowsForms);

// The texts, with `lineEnd` after each line.
std::string usageText(bool windowsForms, std::string_view lineEnd);
std::string versionText(std::string_view lineEnd);

}  // namespace merge
