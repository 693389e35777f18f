#include "merge/rename/labels/label_hash.h"

#include <cassert>
#include <chrono>
#include <random>

namespace merge {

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
  assert(base >= 1 && base < prime);
  // The other keys follow from the base by SplitMix64, so that one number
  // names the whole hash (and a test can give it).
  std::uint64_t state = base;
  const auto next = [&state] {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  };
  for (std::uint32_t& k : nh_) k = static_cast<std::uint32_t>(next() >> 32);
  // Base 1 makes a weak hash on purpose, for tests whose labels must
  // collide: the polynomial sums the bytes, and every string of 9 to 16
  // bytes gets the key 0.
  nhMask_ = base == 1 ? 0 : ~std::uint64_t{0};
  lengthKey_ = next();
  aHigh_ = next();
  aLow_ = next();
  cHigh_ = next();
  cLow_ = next();
  power_[0] = 1;
  for (int k = 1; k <= 8; ++k) power_[k] = mulMod(power_[k - 1], base % prime);
  for (int k = 0; k < 8; ++k)
    for (int byte = 0; byte < 256; ++byte) weight_[k][byte] = mulMod(static_cast<std::uint64_t>(byte), power_[k]);
  power8_.assign(1, 1);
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
  // Kept every `step` bytes: an eighth of a word per byte of line, and at
  // most step - 1 bytes to hash on from the one before.
  const auto* bytes = reinterpret_cast<const unsigned char*>(line_.data());
  const std::size_t whole = end / step;
  if (kept_.empty()) kept_.push_back(0);
  while (kept_.size() <= whole) {
    const std::size_t m = kept_.size() - 1;
    kept_.push_back(hash_.extend(kept_.back(), bytes + step * m, step));
  }
  return hash_.extend(kept_[whole], bytes + step * whole, end % step);
}

std::uint64_t LineHashes::ofLong(std::size_t from, std::size_t to) {
  return LabelHash::subMod(prefix(to), LabelHash::mulMod(prefix(from), hash_.power(to - from)));
}

}  // namespace merge
