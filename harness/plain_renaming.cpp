/*
 * Renames labels in three steps that feed one another: orderLabels sorts them, numberLabels pairs
 * each with its new name, and rewriteLine runs a line through the pairs in table order, so that
 * each pair also sees what earlier ones wrote.
 */
#include "harness/plain_renaming.h"

#include <algorithm>

namespace plain {

bool isWordChar(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// Only the byte after a match is tested, not the one before: L1 in "L10,L1" is passed over at 0,
// where '0' follows, and found at 4.
std::ptrdiff_t findWord(std::string_view text, std::string_view pattern) {
  if (pattern.size() > text.size()) return -1;
  for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    if (text.substr(i, pattern.size()) != pattern) continue;
    std::size_t after = i + pattern.size();
    if (after == text.size() || !isWordChar(static_cast<unsigned char>(text[after])))
      return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

std::string replaceWord(std::string line, std::string_view oldName, std::string_view newName) {
  // A name from numberLabels has 'R', a word byte, right after the old name, so the restarted
  // search does not match again at the start of the replacement.
  for (std::ptrdiff_t i = findWord(line, oldName); i >= 0; i = findWord(line, oldName))
    line.replace(static_cast<std::size_t>(i), oldName.size(), newName);
  return line;
}

std::string rewriteLine(std::string line, const std::vector<RenamePair>& table) {
  for (const RenamePair& pair : table) line = replaceWord(std::move(line), pair.oldName, pair.newName);
  return line;
}

std::vector<std::string> orderLabels(std::vector<std::string> labels) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return labels;
}

std::vector<RenamePair> numberLabels(const std::vector<std::string>& ordered, std::int64_t first) {
  std::vector<RenamePair> table;
  table.reserve(ordered.size());
  for (std::size_t k = 0; k < ordered.size(); ++k)
    table.push_back({ordered[k], ordered[k] + "R" + std::to_string(first + static_cast<std::int64_t>(k))});
  return table;
}

}  // namespace plain
