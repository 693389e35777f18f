/*
 * Turns the program's arguments into one request and builds the texts that answer it. Both scans
 * of the arguments share one walk and one classifier, so they agree on where the options end and
 * on what counts as one. The texts are returned as strings, with the line end chosen by the
 * caller, and nothing is printed here.
 */
#include "merge/command_line.h"

namespace merge {

namespace {

// The last line stops in mid-sentence: usageText completes it with the exit status, so a line
// added after it would split the sentence.
constexpr std::string_view usageLines[] = {
    "Usage: knitsources",
    "       knitsources --help | --version",
    "",
    "Reads the seven sources gmp-2.0.2\\mpn\\tmp-add_n.s, tmp-addmul_1.s,",
    "tmp-lshift.s, tmp-mul_1.s, tmp-rshift.s, tmp-sub_n.s and tmp-submul_1.s",
    "under the current directory, renames their local labels so that none",
    "collides, and appends the merged text to gmp2.s, which is created if",
    "missing.  A second run appends a second copy: start from no gmp2.s.",
    "Prints nothing on success; a failure leaves gmp2.s as it was, prints",
};

constexpr std::string_view optionLines[] = {
    "",
    "  -h, --help     show this text and exit",
};

constexpr std::string_view windowsHelpLine = "  /?             the same as --help";

constexpr std::string_view lastLines[] = {
    "      --version  show the version and exit",
    "      --         ends the options: the arguments after it are ignored",
    "",
    "Any other option is refused; other arguments are ignored.",
};

void append(std::string& text, std::span<const std::string_view> lines, std::string_view lineEnd) {
  for (std::string_view line : lines) {
    text += line;
    text += lineEnd;
  }
}

// What one argument asks for: `merge` for one that asks for nothing, and
// `refused` for one that looks like an option but is none.
Request requestOfArgument(std::string_view argument, bool windowsForms) {
  if (argument == "--help" || argument == "-h" || (windowsForms && argument == "/?")) return Request::help;
  if (argument == "--version") return Request::version;
  // A lone "-" counts as an option and is refused. "/x" is refused only with windowsForms; without
  // it, it may be a path and passes as an ignored argument.
  const bool looksLikeOption = !argument.empty() && (argument[0] == '-' || (windowsForms && argument[0] == '/'));
  return looksLikeOption ? Request::refused : Request::merge;
}

// The arguments after the program's name, up to "--".
template <typename Each>
void forEachOptionWord(std::span<const char* const> arguments, Each each) {
  // Starting at 1 also makes an empty span harmless. A null entry is read as an empty argument,
  // which asks for nothing, and the walk stops early once the callback returns false.
  for (std::size_t k = 1; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k] != nullptr ? arguments[k] : "";
    if (argument == "--" || !each(argument)) return;
  }
}

}  // namespace

// An empty result means that none was found, which is unambiguous because an empty argument is
// never refused. The view points into the argument itself, so that string must outlive it.
std::string_view unknownOption(std::span<const char* const> arguments, bool windowsForms) {
  std::string_view unknown;
  forEachOptionWord(arguments, [&](std::string_view argument) {
    if (requestOfArgument(argument, windowsForms) == Request::refused) unknown = argument;
    return unknown.empty();
  });
  return unknown;
}

Request requestOf(std::span<const char* const> arguments, bool windowsForms) {
  // The refusal check covers the whole list before any request is taken, so "--help --bad" is
  // refused although --help comes first. Among valid options the first one wins: "--version
  // --help" gives version.
  if (!unknownOption(arguments, windowsForms).empty()) return Request::refused;
  Request request = Request::merge;
  forEachOptionWord(arguments, [&](std::string_view argument) {
    request = requestOfArgument(argument, windowsForms);
    return request == Request::merge;
  });
  return request;
}

std::string usageText(bool windowsForms, std::string_view lineEnd) {
  std::string text;
  append(text, usageLines, lineEnd);
  // The status as the shells show it: -1 in cmd and PowerShell, 255 in a
  // POSIX shell.
  text += windowsForms ? "one message, waits for a key and exits with status -1."
                       : "one message, waits for a key and exits with status 255.";
  text += lineEnd;
  append(text, optionLines, lineEnd);
  if (windowsForms) append(text, {&windowsHelpLine, 1}, lineEnd);
  append(text, lastLines, lineEnd);
  return text;
}

std::string versionText(std::string_view lineEnd) {
  // The first line is joined by literal concatenation, so KNIT_VERSION must expand to a string
  // literal.
  const std::string_view lines[] = {"knitsources " KNIT_VERSION, KNIT_COPYRIGHT, "Licensed under the MIT License."};
  std::string text;
  append(text, lines, lineEnd);
  return text;
}

std::string refusalText(std::string_view option, std::string_view lineEnd) {
  return "knitsources: unknown option '" + std::string(option) + "'; see knitsources --help" + std::string(lineEnd);
}

}  // namespace merge
