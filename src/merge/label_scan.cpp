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

// The label that the line `body` defines, or empty; `ended` tells whether a
// line end followed it in the buffer.
std::string_view labelOfBufferedLine(std::string_view body, bool ended) {
  // The line end counts towards a definition's three bytes, and follows
  // the colon as a non-word byte; in the buffer it begins with CR or LF,
  // either of which answers both as the LF of readLine would.
  return definedLabel(std::string_view(body.data(), body.size() + (ended ? 1 : 0)));
}

}  // namespace

void collectDefinitions(textio::TextFile& file, LabelSet& labels) {
  // Only lines that begin with 'L' can define a label; the others are
  // passed over without being read out.  A line that lies whole in the
  // buffer is looked at there.
  std::string line;
  for (;;) {
    std::string_view body;
    textio::BufferedLines lines(file, 'L');
    while (lines.nextStartingWith('L', body)) {
      const std::string_view label = labelOfBufferedLine(body, true);
      if (!label.empty()) labels.defineSoon(label);
    }
    lines.done();
    // The next line that begins with 'L' where the buffer does not end it:
    // in the next buffer, the file's last without a line end, or longer
    // than the buffer.
    textio::skipToLineStartingWith(file, 'L');
    if (textio::atEnd(file)) {
      labels.settle();
      return;
    }
    bool ended = false;
    std::string_view label;
    if (textio::nextBufferedLine(file, body, ended)) {
      label = labelOfBufferedLine(body, ended);
    } else {
      textio::readLine(file, line);
      label = definedLabel(line);
    }
    if (!label.empty()) labels.defineSoon(label);
  }
}

}  // namespace merge
