// The marks of one source's numbers, ready to be put: a renamed occurrence
// costs a division by 1000, a row of the leading digits and three digits
// from a table (a number below 1000, its whole mark from another), where
// formatting each mark anew costs a division a digit pair.  The rows are
// kept per thousand numbers: 16 bytes a thousand labels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "merge/rename/inlining.h"
#include "merge/rename/rename_rule.h"

namespace merge {

class MarkTable {
 public:
  // Readies the marks of the numbers first .. first + count - 1.
  void build(std::int64_t first, std::size_t count);

  // Puts the mark of `number` at `at`, where there is room for
  // MarkText::longest bytes, and returns the place past it; bytes past it
  // within that room may be overwritten.  Any number may be asked for:
  // one outside the rows is formatted anew.
  KNIT_ALWAYS_INLINE char* put(char* at, std::int64_t number) const {
    const auto value = static_cast<std::uint64_t>(number);
    const std::uint64_t thousands = value / 1000;
    const std::uint64_t row = thousands - firstRow_;
    if (thousands == 0) {
      std::memcpy(at, &smalls[value], sizeof(Tail));
      return at + 2 + (value >= 10 ? 1 : 0) + (value >= 100 ? 1 : 0);
    }
    if (row >= rows_.size()) return MarkText::put(at, value);
    // Row and tail are stored whole (16 + 4 bytes from at + 1: within the
    // room), the tail where the row's digits end.
    const Row& leading = rows_[row];
    *at = 'R';
    std::memcpy(at + 1, leading.digits, sizeof leading.digits);
    std::memcpy(at + 1 + leading.size, &tails[value - 1000 * thousands], 3);
    return at + 4 + leading.size;
  }

 private:
  // The digits of a number of thousands, without leading zeros.
  struct Row {
    char digits[15];
    std::uint8_t size;
  };
  // The three digits of each number below 1000, leading zeros kept (and a
  // fourth byte, so that a tail is a word).
  struct Tail {
    char digits[4];
  };
  // The whole marks of the numbers below 1000: 'R' and up to three digits.
  static constexpr std::array<Tail, 1000> smalls = [] {
    std::array<Tail, 1000> all{};
    for (int n = 0; n < 1000; ++n) {
      char* digit = all[n].digits;
      *digit++ = 'R';
      if (n >= 100) *digit++ = static_cast<char>('0' + n / 100);
      if (n >= 10) *digit++ = static_cast<char>('0' + n / 10 % 10);
      *digit = static_cast<char>('0' + n % 10);
    }
    return all;
  }();
  static constexpr std::array<Tail, 1000> tails = [] {
    std::array<Tail, 1000> all{};
    for (int n = 0; n < 1000; ++n)
      all[n] = {{static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                 static_cast<char>('0' + n % 10), 0}};
    return all;
  }();

  std::uint64_t firstRow_ = 0;
  std::vector<Row> rows_;
};

}  // namespace merge
