// A keyed polynomial hash of byte strings, modulo the prime 2^61 - 1:
//
//   hash(b[0] .. b[n-1]) = b[0] * B^(n-1) + ... + b[n-1]   (mod 2^61 - 1)
//
// with a base B drawn at random for each run.  Two different strings of
// length n collide for at most n of the 2^61 - 1 bases, so an input cannot
// be made to collide without knowing B; and the hash of any stretch of a
// line follows from two prefix hashes, hash(x[j..p)) = H(p) - H(j) * B^(p-j),
// which lets long lines be searched without hashing each stretch anew.
// Nothing the program writes depends on B: every hit is checked byte for
// byte.
//
// A string of at most 8 bytes is keyed by its bytes themselves, read as one
// number: distinct strings of one length never share a key, and a short
// stretch of a line is keyed by one load.  One of 9 to 16 bytes, the usual
// length of a long label, is keyed by its first and last eight bytes times
// two odd weights drawn with the base, which spares the products of the
// polynomial.  Strings of more than 16 bytes are keyed by the polynomial;
// a stretch of more than 32 bytes from two prefix hashes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace merge {

class LabelHash {
 public:
  static constexpr std::uint64_t prime = (std::uint64_t{1} << 61) - 1;

  // `base` in [1, prime); a base drawn at random when none is given.
  explicit LabelHash(std::uint64_t base = randomBase());

  static std::uint64_t randomBase();

  static std::uint64_t mulMod(std::uint64_t a, std::uint64_t b) {
    std::uint64_t high, low;
    multiply(a, b, high, low);
    // 2^64 = 8 (mod 2^61 - 1); a, b < 2^61, so high < 2^58.
    return reduce((low & prime) + (low >> 61) + (high << 3));
  }
  // x mod 2^61 - 1 for any 64-bit x.
  static std::uint64_t reduce(std::uint64_t x) {
    x = (x & prime) + (x >> 61);
    return x >= prime ? x - prime : x;
  }
  static std::uint64_t addMod(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    return s >= prime ? s - prime : s;
  }
  static std::uint64_t subMod(std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : a + prime - b; }

  // The hash of `prefix` followed by bytes[0 .. count), given the hash of
  // `prefix`.  Eight bytes cost one multiplication.
  std::uint64_t extend(std::uint64_t prefix, const unsigned char* bytes, std::size_t count) const {
    std::uint64_t h = prefix;
    if (const std::size_t head = count % 8; head > 0) {
      // Each weight is below 2^61, so eight of them add up without overflow.
      std::uint64_t sum = 0;
      for (std::size_t i = 0; i < head; ++i) sum += weight_[head - 1 - i][bytes[i]];
      h = h == 0 ? reduce(sum) : addMod(mulMod(h, power_[head]), reduce(sum));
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
  // The key of data[from .. to), where data holds `size` bytes: its bytes
  // as a number up to 8 bytes, its hash beyond.
  std::uint64_t key(const unsigned char* data, std::size_t size, std::size_t from, std::size_t to) const {
    const std::size_t count = to - from;
    if (count > 16) return extend(0, data + from, count);
    if (count > 8) {
      // Its first and its last eight bytes, which overlap, weighted by two
      // odd numbers drawn with the base: two loads and two products.
      std::uint64_t head, tail;
      std::memcpy(&head, data + from, 8);
      std::memcpy(&tail, data + to - 8, 8);
      return head * headWeight_ + tail * tailWeight_;
    }
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      if (from + 8 <= size) {
        std::memcpy(&word, data + from, 8);
        return count == 8 ? word : word & ((std::uint64_t{1} << (8 * count)) - 1);
      }
      if (to >= 8) {
        std::memcpy(&word, data + to - 8, 8);
        return word >> (8 * (8 - count));
      }
    }
    for (std::size_t i = 0; i < count; ++i) word |= static_cast<std::uint64_t>(data[from + i]) << (8 * i);
    return word;
  }
  std::uint64_t of(std::string_view text) const {
    return key(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, text.size());
  }

  // B^n.  Lengths up to the one given to reachPowers cost one
  // multiplication; longer ones are computed by squaring.
  std::uint64_t power(std::size_t n) const;
  void reachPowers(std::size_t longest);

 private:
  // The 128-bit product of two 64-bit numbers, as (high, low).
  static void multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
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

  std::uint64_t headWeight_, tailWeight_;
  // weight_[k][b] = b * B^k for k = 0 .. 7: a byte's share at its place.
  std::uint64_t weight_[8][256];
  std::uint64_t power_[9];              // B^0 .. B^8
  std::vector<std::uint64_t> power8_;   // (B^8)^m
};

// Hashes of the stretches of one line, from hashes of its prefixes that are
// kept every 64 bytes and made as far as they are asked for.
class LineHashes {
 public:
  // `kept` is work space, kept by the caller to spare allocations.
  LineHashes(const LabelHash& hash, std::string_view line, std::vector<std::uint64_t>& kept)
      : hash_(hash), line_(line), kept_(kept) {
    kept_.clear();
  }
  // The key of line[from .. to).
  std::uint64_t of(std::size_t from, std::size_t to) {
    // A short stretch is keyed straight; a long one from two prefixes, so
    // that the stretches ending at one place cost the same at any length.
    if (to - from <= 32) return hash_.key(reinterpret_cast<const unsigned char*>(line_.data()), line_.size(), from, to);
    return ofLong(from, to);
  }

 private:
  std::uint64_t ofLong(std::size_t from, std::size_t to);
  std::uint64_t prefix(std::size_t end);
  const LabelHash& hash_;
  std::string_view line_;
  static constexpr std::size_t step = 64;
  std::vector<std::uint64_t>& kept_;  // kept_[m] = hash(line[0 .. step * m))
};

}  // namespace merge
