// The first pass over a source: finding the labels its definition lines
// define, and the word-boundary search that renaming shares.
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

// The smallest index i >= from where `pattern` occurs in `text` and is
// followed by a non-word character or the end of text; -1 if there is none.
// Nothing is asked of the byte before i.
std::ptrdiff_t findWord(std::string_view text, std::string_view pattern, std::size_t from = 0);

// The label of a definition line, or empty when the line defines none.  A
// definition line has at least 3 bytes, 'L' in its first column and a colon
// followed by a non-word byte or by the end of the line; the label is every
// byte before that colon.
std::string_view definedLabel(std::string_view line);

// Every label the file defines, the last definition first; a label defined
// on several lines is listed once for each.  Leaves the file at its end.
std::vector<std::string> collectLabels(textio::TextFile& file);

// Records the label of every definition line in `labels`, in file order.
// Leaves the file at its end.
void collectDefinitions(textio::TextFile& file, LabelSet& labels);

}  // namespace merge
