#include "merge/label_scan.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "textio/text_file.h"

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

void collectDefinitions(textio::Reader& file, LabelSet& labels) {
  // Only lines that begin with 'L' can define a label; the others are
  // passed over without being read out.  The line end counts towards a
  // definition's three bytes, and follows the colon as a non-word byte;
  // after the body it begins with CR or LF, either of which answers both as
  // the LF of readLine would.
  // A buffer's labels are defined together, once the buffer is read, so
  // that the misses of their slots overlap (LabelSet::defineAll).
  std::vector<std::string_view> found;
  textio::forEachLineStartingWith(
      file, 'L',
      [&](std::string_view body, bool ended) {
        const std::string_view label = definedLabel(std::string_view(body.data(), body.size() + (ended ? 1 : 0)));
        if (!label.empty()) found.push_back(label);
      },
      [&] {
        labels.defineAll(found);
        found.clear();
      });
}

}  // namespace merge
