// The renaming rule, written the plain way: every pair over every line, and
// each search begun again at index 0 after a replacement.  Slow, and kept as
// the reference that the fast renaming is checked against.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "merge/rename.h"

namespace merge::reference {

std::ptrdiff_t findWord(std::string_view text, std::string_view pattern);
std::string replaceWord(std::string line, std::string_view oldName, std::string_view newName);
std::string rewriteLine(std::string line, const std::vector<RenamePair>& table);
std::vector<RenamePair> numberLabels(const std::vector<std::string>& ordered, std::int64_t first);

}  // namespace merge::reference
