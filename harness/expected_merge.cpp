/*
 * Works out by the plain rule what a merge must give: each source is split into lines, its labels
 * are collected and numbered, and its lines are rewritten with that table alone, while one counter
 * runs on across the sources.
 */
#include "harness/expected_merge.h"

#include "harness/plain_renaming.h"

namespace testing_support {

std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR right before an LF goes: "a\r\r\n" becomes "a\r\n", and a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // the LF ends it
    line += text[i];
    if (text[i] == '\n') lines.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> definedLabels(const std::vector<std::string>& lines) {
  std::vector<std::string> labels;
  for (const std::string& l : lines) {
    if (l.size() < 3 || l[0] != 'L') continue;
    std::ptrdiff_t colon = plain::findWord(l, ":");
    // Inserting at the front puts the last definition first; a label defined twice is listed
    // twice.
    if (colon > 0) labels.insert(labels.begin(), l.substr(0, static_cast<std::size_t>(colon)));
  }
  return labels;
}

std::string expectedMerge(const std::array<std::string, 7>& inputs) {
  std::string merged;
  long long counter = 0;
  for (const std::string& text : inputs) {
    const std::vector<std::string> lines = textLines(text);
    const std::vector<std::string> labels = definedLabels(lines);
    const std::vector<plain::RenamePair> table = plain::numberLabels(plain::orderLabels(labels), counter);
    for (const std::string& l : lines) {
      for (char c : plain::rewriteLine(l, table)) {
        if (c == '\n') merged += '\r';
        merged += c;
      }
    }
    // Repeated labels count too, so the next source starts past them.
    counter += static_cast<long long>(labels.size());
  }
  return merged;
}

}  // namespace testing_support
