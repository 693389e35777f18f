// The run of a new name: what it adds to its label, 'R' and the decimal
// digits of the pair's number, without leading zeros.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace merge {

class RunText {
 public:
  // The run of `number` (never negative: the counter starts at 0 and only
  // grows), valid until the next call.
  std::string_view of(std::int64_t number) {
    // Two digits at a time, from a table, as this runs for every renamed
    // occurrence.
    static constexpr auto pairs = [] {
      std::array<char, 200> digits{};
      for (int i = 0; i < 100; ++i) {
        digits[2 * i] = static_cast<char>('0' + i / 10);
        digits[2 * i + 1] = static_cast<char>('0' + i % 10);
      }
      return digits;
    }();
    char* start = bytes_ + sizeof bytes_;
    auto value = static_cast<std::uint64_t>(number);
    while (value >= 100) {
      const std::size_t two = 2 * (value % 100);
      value /= 100;
      start -= 2;
      start[0] = pairs[two];
      start[1] = pairs[two + 1];
    }
    if (value >= 10) {
      start -= 2;
      start[0] = pairs[2 * value];
      start[1] = pairs[2 * value + 1];
    } else {
      *--start = static_cast<char>('0' + value);
    }
    *--start = 'R';
    return {start, static_cast<std::size_t>(bytes_ + sizeof bytes_ - start)};
  }

 private:
  char bytes_[24];
};

}  // namespace merge
