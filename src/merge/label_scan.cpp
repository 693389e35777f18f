#include "merge/label_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace merge {

std::string_view definedLabel(std::string_view line) {
  if (line.size() < 3 || line[0] != 'L') return {};
  // The first colon followed by a non-word byte or the line's end.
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

void collectDefinitions(textio::TextFile& file, LabelSet& labels) {
  std::string line;
  for (std::string_view label = nextDefinition(file, line); !label.empty(); label = nextDefinition(file, line))
    labels.define(label);
}

}  // namespace merge
