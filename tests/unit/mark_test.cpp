// The marks as they are put: 'R' and the number's decimal digits, at
// every number of digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "merge/rename/rename_rule.h"

namespace {

// The numbers at which a mark's shape changes: each power of ten and its
// neighbours, up to the largest the counter holds.
std::vector<std::uint64_t> edgesOfDigits() {
  std::vector<std::uint64_t> numbers = {0, 1, 9, std::numeric_limits<std::int64_t>::max()};
  for (std::uint64_t ten = 10;; ten *= 10) {
    numbers.insert(numbers.end(), {ten - 1, ten, ten + 1});
    if (ten > std::numeric_limits<std::uint64_t>::max() / 10) break;
  }
  return numbers;
}

std::string expectedMark(std::uint64_t number) {
  std::string mark = "R";
  mark += std::to_string(number);
  return mark;
}

TEST(MarkText, PutsRAndTheDigitsOfEveryNumber) {
  std::vector<std::uint64_t> numbers = edgesOfDigits();
  for (std::uint64_t n = 0; n < 20'000; ++n) numbers.push_back(n);
  for (std::uint64_t number : numbers) {
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) continue;
    const std::string expected = expectedMark(number);
    EXPECT_EQ(merge::MarkText::sizeOf(number), expected.size()) << number;
    char room[merge::MarkText::longest + 8];
    const char* end = merge::MarkText::put(room, number);
    EXPECT_EQ(std::string(static_cast<const char*>(room), end), expected);
    merge::MarkText text;
    EXPECT_EQ(text.of(static_cast<std::int64_t>(number)), expected);
  }
}

// A table for numbers from `first` on, asked for numbers inside its rows,
// at their edges and outside them (which it formats anew).
struct TableCase {
  const char* what;
  std::int64_t first;
  std::size_t count;
};

}  // namespace
