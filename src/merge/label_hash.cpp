#include "merge/label_hash.h"

#include <chrono>
#include <random>

namespace merge {

namespace {

// The 128-bit product of two 64-bit numbers, as (high, low).
void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Wide;
  const Wide product = static_cast<Wide>(a) * b;
  high = static_cast<std::uint64_t>(product >> 64);
  low = static_cast<std::uint64_t>(product);
#else
  const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
  const std::uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
  const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  low = (middle << 32) | (ll & 0xffffffffu);
  high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
#endif
}

// x mod 2^61 - 1 for any 64-bit x.
std::uint64_t reduce(std::uint64_t x) {
  x = (x & LabelHash::prime) + (x >> 61);
  return x >= LabelHash::prime ? x - LabelHash::prime : x;
}

}  // namespace

std::uint64_t LabelHash::mulMod(std::uint64_t a, std::uint64_t b) {
  std::uint64_t high, low;
  multiply(a, b, high, low);
  // 2^64 = 8 (mod 2^61 - 1); a, b < 2^61, so high < 2^58.
  return reduce((low & prime) + (low >> 61) + (high << 3));
}

std::uint64_t LabelHash::randomBase() {
  std::uint64_t seed = 0;
  try {
    std::random_device device;
    seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No source of randomness: the clock and where this frame lies still
    // differ from run to run.
  }
  seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= reinterpret_cast<std::uintptr_t>(&seed);
  // Mixed, then put in [2, prime - 1): 0 and 1 make weak bases.
  seed = (seed ^ (seed >> 30)) * 0xbf58476d1ce4e5b9ull;
  seed = (seed ^ (seed >> 27)) * 0x94d049bb133111ebull;
  seed ^= seed >> 31;
  return 2 + seed % (prime - 3);
}

LabelHash::LabelHash(std::uint64_t base) {
  power_[0] = 1;
  for (int k = 1; k <= 8; ++k) power_[k] = mulMod(power_[k - 1], base % prime);
  for (int k = 0; k < 8; ++k)
    for (int byte = 0; byte < 256; ++byte) weight_[k][byte] = mulMod(static_cast<std::uint64_t>(byte), power_[k]);
  power8_.assign(1, 1);
}

std::uint64_t LabelHash::extend(std::uint64_t prefix, const unsigned char* bytes, std::size_t count) const {
  std::uint64_t h = prefix;
  const std::size_t head = count % 8;
  if (head > 0) {
    // Each weight is below 2^61, so eight of them add up without overflow.
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < head; ++i) sum += weight_[head - 1 - i][bytes[i]];
    h = addMod(mulMod(h, power_[head]), reduce(sum));
    bytes += head;
    count -= head;
  }
  for (; count > 0; count -= 8, bytes += 8) {
    const std::uint64_t sum = weight_[7][bytes[0]] + weight_[6][bytes[1]] + weight_[5][bytes[2]] +
                              weight_[4][bytes[3]] + weight_[3][bytes[4]] + weight_[2][bytes[5]] +
                              weight_[1][bytes[6]] + weight_[0][bytes[7]];
    h = addMod(mulMod(h, power_[8]), reduce(sum));
  }
  return h;
}

void LabelHash::reachPowers(std::size_t longest) {
  const std::size_t needed = longest / 8 + 1;
  if (power8_.size() >= needed) return;
  power8_.reserve(needed);
  while (power8_.size() < needed) power8_.push_back(mulMod(power8_.back(), power_[8]));
}

std::uint64_t LabelHash::power(std::size_t n) const {
  if (n / 8 < power8_.size()) return mulMod(power8_[n / 8], power_[n % 8]);
  std::uint64_t result = 1, square = power_[1];
  for (; n > 0; n >>= 1) {
    if (n & 1) result = mulMod(result, square);
    square = mulMod(square, square);
  }
  return result;
}

std::uint64_t LineHashes::prefix(std::size_t end) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line_.data());
  const std::size_t whole = end / 8;
  while (every8_.size() <= whole) {
    const std::size_t m = every8_.size() - 1;
    every8_.push_back(hash_.extend(every8_.back(), bytes + 8 * m, 8));
  }
  return hash_.extend(every8_[whole], bytes + 8 * whole, end % 8);
}

std::uint64_t LineHashes::of(std::size_t from, std::size_t to) {
  // A short stretch is hashed straight; a long one from two prefixes, so
  // that the stretches ending at one place cost the same at any length.
  if (to - from <= 32) return hash_.extend(0, reinterpret_cast<const unsigned char*>(line_.data()) + from, to - from);
  return LabelHash::subMod(prefix(to), LabelHash::mulMod(prefix(from), hash_.power(to - from)));
}

}  // namespace merge
