// The first pass over a source: finding the labels its definition lines
// define.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_set.h"
#include "textio/text_file.h"

namespace merge {

// True for 'A'..'Z', 'a'..'z' and '0'..'9'; '_', '.', '$' and every byte of
// 128 or more are not word characters.
constexpr bool isWordChar(unsigned char byte) {
  unsigned char folded = byte & ~0x20u;
  return (folded >= 'A' && folded <= 'Z') || (byte >= '0' && byte <= '9');
}

// isWordChar as a table, for loops that test every byte.
inline constexpr auto wordChars = [] {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = isWordChar(static_cast<unsigned char>(byte));
  return table;
}();

// The label of a definition line, or empty when the line defines none.  A
// definition line has at least 3 bytes, 'L' in its first column and a colon
// followed by a non-word byte or by the end of the line; the label is every
// byte before that colon.
std::string_view definedLabel(std::string_view line);

// Records the label of every definition line in `labels`, in file order.
// Leaves the file at its end.
void collectDefinitions(textio::TextFile& file, LabelSet& labels);

}  // namespace merge
