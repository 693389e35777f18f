#include "merge/label_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "textio/find_byte.h"

namespace merge {

std::string_view definedLabel(std::string_view line) {
  if (line.size() < 3 || line[0] != 'L') return {};
  // The first colon followed by a non-word byte or the line's end.
  const auto* start = reinterpret_cast<const unsigned char*>(line.data());
  const unsigned char* end = start + line.size();
  for (const unsigned char* colon = textio::findByte(start + 1, end, ':'); colon != nullptr;
       colon = textio::findByte(colon + 1, end, ':')) {
    if (colon + 1 == end || !isWordChar(colon[1])) return line.substr(0, static_cast<std::size_t>(colon - start));
  }
  return {};
}

namespace {

// Reads lines until a definition line and returns its label, which lives in
// `line` or in the file's buffer until the next read; empty at the end of
// the file.
std::string_view nextDefinition(textio::TextFile& file, std::string& line) {
  // Only lines that begin with 'L' can define a label; the others are
  // passed over without being read out.  A line that lies whole in the
  // buffer is looked at there.
  for (textio::skipToLineStartingWith(file, 'L'); !textio::atEnd(file); textio::skipToLineStartingWith(file, 'L')) {
    std::string_view body;
    bool ended = false;
    std::string_view text;  // the line as readLine gives it, but its line end may be CR for LF
    if (textio::nextBufferedLine(file, body, ended)) {
      // The line end counts towards a definition's three bytes, and follows
      // the colon as a non-word byte; in the buffer it begins with CR or
      // LF, either of which answers both as the LF would.
      text = std::string_view(body.data(), body.size() + (ended ? 1 : 0));
    } else {
      textio::readLine(file, line);
      text = line;
    }
    std::string_view label = definedLabel(text);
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
