#include "merge/label_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace merge {

std::ptrdiff_t findWord(std::string_view text, std::string_view pattern, std::size_t from) {
  if (pattern.empty() || pattern.size() > text.size()) return -1;
  const std::size_t last = text.size() - pattern.size();
  const char first = pattern[0];
  const char* base = text.data();
  std::size_t i = from;
  while (i <= last) {
    const void* hit = std::memchr(base + i, first, last - i + 1);
    if (hit == nullptr) return -1;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    std::size_t after = i + pattern.size();
    if ((pattern.size() == 1 || std::memcmp(base + i + 1, pattern.data() + 1, pattern.size() - 1) == 0) &&
        (after == text.size() || !isWordChar(static_cast<unsigned char>(text[after]))))
      return static_cast<std::ptrdiff_t>(i);
    ++i;
  }
  return -1;
}

std::string_view definedLabel(std::string_view line) {
  if (line.size() < 3 || line[0] != 'L') return {};
  // findWord(line, ":"), as a plain loop: the colon of a definition line
  // is near its start.
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == ':' && (i + 1 == line.size() || !isWordChar(static_cast<unsigned char>(line[i + 1]))))
      return line.substr(0, i);
  }
  return {};
}

namespace {

// Reads lines until a definition line and returns its label, which lives in
// `line`; empty at the end of the file.
std::string_view nextDefinition(textio::TextFile& file, std::string& line) {
  // Only lines that begin with 'L' can define a label; the others are
  // passed over without being read out.
  for (textio::skipToLineStartingWith(file, 'L'); !textio::atEnd(file); textio::skipToLineStartingWith(file, 'L')) {
    textio::readLine(file, line);
    std::string_view label = definedLabel(line);
    if (!label.empty()) return label;
  }
  return {};
}

}  // namespace

std::vector<std::string> collectLabels(textio::TextFile& file) {
  std::vector<std::string> labels;
  std::string line;
  for (std::string_view label = nextDefinition(file, line); !label.empty(); label = nextDefinition(file, line))
    labels.emplace_back(label);
  // Kept in reverse order of definition: the last definition comes first.
  std::reverse(labels.begin(), labels.end());
  return labels;
}

void collectDefinitions(textio::TextFile& file, LabelSet& labels) {
  std::string line;
  for (std::string_view label = nextDefinition(file, line); !label.empty(); label = nextDefinition(file, line))
    labels.define(label);
}

}  // namespace merge
