/*
 * Formats the leading digits of each thousand once, so that put only has to append three digits
 * from a table.
 */
#include "merge/rename/index/mark_table.h"

namespace merge {

void MarkTable::build(std::int64_t first, std::size_t count) {
  rows_.clear();
  const auto low = static_cast<std::uint64_t>(first);
  const std::uint64_t high = low + count;  // past the last number
  firstRow_ = low / 1000;
  // Rows hold up to 15 digits: numbers below 10^18.
  if (count == 0 || high > 1'000'000'000'000'000'000ull) return;
  // Dividing high - 1 ends at the last number's row: 1998 to 2000 give high 2001 and rows 1 and 2.
  for (std::uint64_t thousands = firstRow_; thousands <= (high - 1) / 1000; ++thousands) {
    char mark[MarkText::longest];
    const auto digits = static_cast<std::size_t>(MarkText::put(mark, thousands) - mark) - 1;
    Row row{};
    std::memcpy(row.digits, mark + 1, digits);
    row.size = static_cast<std::uint8_t>(digits);
    rows_.push_back(row);
  }
}

}  // namespace merge
