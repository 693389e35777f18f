#include "merge/command_line.h"

namespace merge {

namespace {

constexpr std::string_view usageLines[] = {
    "Usage: knitsources",
    "       knitsources --help | --version",
    "",
    "Reads the seven sources gmp-2.0.2\\mpn\\tmp-add_n.s, tmp-addmul_1.s,",
    "tmp-lshift.s, tmp-mul_1.s, tmp-rshift.s, tmp-sub_n.s and tmp-submul_1.s",
    "under the current directory, renames their local labels so that none",
    "collides, and appends the merged text to gmp2.s, which is created if",
    "missing.  A second run appends a second copy: start from no gmp2.s.",
    "Prints nothing on success; a failure prints one message, waits for a",
    "key and exits with status -1.",
    "",
    "  -h, --help     show this text and exit",
    "      --version  show the version and exit",
};

std::string joined(std::span<const std::string_view> lines, std::string_view lineEnd) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

}  // namespace

Request requestOf(std::span<const char* const> arguments, bool windowsForms) {
  for (std::size_t k = 1; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k] != nullptr ? arguments[k] : "";
    if (argument == "--help" || argument == "-h" || (windowsForms && argument == "/?")) return Request::help;
    if (argument == "--version") return Request::version;
  }
  return Request::merge;
}

std::string usageText(bool windowsForms, std::string_view lineEnd) {
  std::string text = joined(usageLines, lineEnd);
  if (windowsForms) text += std::string("  /?             the same as --help") + std::string(lineEnd);
  return text;
}

std::string versionText(std::string_view lineEnd) {
  const std::string_view lines[] = {"knitsources " KNIT_VERSION, KNIT_COPYRIGHT, "Licensed under the MIT License."};
  return joined(lines, lineEnd);
}

}  // namespace merge
