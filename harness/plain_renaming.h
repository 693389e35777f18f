// The renaming rule, written the plain way: every pair over every line, and
// each search begun again at index 0 after a replacement.  Slow, written
// straight from the rule and sharing no code with the program, and kept as
// the reference that the program's renaming is checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plain {

// A label as the source defines it and its new name.
struct RenamePair {
  std::string oldName;
  std::string newName;
  bool operator==(const RenamePair&) const = default;
};

bool isWordChar(unsigned char byte);
std::ptrdiff_t findWord(std::string_view text, std::string_view pattern);
std::string replaceWord(std::string line, std::string_view oldName, std::string_view newName);
std::string rewriteLine(std::string line, const std::vector<RenamePair>& table);
// Longest first; equal lengths keep their order.
std::vector<std::string> orderLabels(std::vector<std::string> labels);
std::vector<RenamePair> numberLabels(const std::vector<std::string>& ordered, std::int64_t first);

}  // namespace plain
