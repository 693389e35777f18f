// Bytes as a failing test shows them.
#pragma once

#include <string>

namespace testing_support {

// Bytes as a C string literal would spell them, one source line a line.
inline std::string escaped(const std::string& bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') text += "\\n\n";
    else if (c == '\r') text += "\\r";
    else if (c == '\t') text += "\\t";
    else if (c == '\\') text += "\\\\";
    else if (byte < 0x20 || byte >= 0x7f) text.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
    else text += c;
  }
  return text;
}

// The first line where two texts part, from each.
inline std::string firstDifference(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  std::size_t start = at;
  while (start > 0 && got[start - 1] != '\n') --start;
  auto lineOf = [&](const std::string& text) { return escaped(text.substr(start, text.find('\n', start) - start)); };
  return "merged:   " + lineOf(got) + "\nexpected: " + lineOf(expected) + "\n";
}

}  // namespace testing_support
