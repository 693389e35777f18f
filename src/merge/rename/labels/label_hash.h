// The keyed hashing of labels and of the stretches of a line: from a
// string's bytes to its key, and from its key and length to where the label
// set places it.  The keys are drawn at random when the hash is made (once a
// run); nothing the program writes depends on them, as every hit is checked
// byte for byte.
//
// Keys, by length n.  "Collide" means: over the draw of the keys, for two
// different strings fixed before it.
//   n <= 8     the bytes themselves, read as one little-endian number:
//              strings of one length never share a key, and a short
//              stretch of a line is keyed by one load.
//   9 .. 16    NH over the four 32-bit halves of the first and the last
//              eight bytes (which overlap below 16): (h0 + k0)(h1 + k1) +
//              (t0 + k2)(t1 + k3) mod 2^64, each sum mod 2^32.  The two
//              words determine a string of a given length, and NH is
//              2^-32-almost-delta-universal on inputs of four words (Black
//              et al., UMAC, 1999): two of one length collide with
//              probability at most 2^-32.
//   n > 16     the polynomial b[0] B^(n-1) + ... + b[n-1] mod 2^61 - 1 with
//              a random base B: two of one length collide for at most n - 1
//              of the bases, probability below n / 2^61.  The hash of a
//              stretch follows from two prefix hashes, hash(x[j..p)) =
//              H(p) - H(j) B^(p-j), so a stretch of more than 32 bytes of a
//              line is keyed from prefix hashes kept every 64 bytes, without
//              hashing its bytes anew (LineHashes), and equals its direct
//              key.
//
// Placement (placed).  x = key + n R mod 2^64 with R random, then h, the
// top 64 bits of A x + C mod 2^128 with A and C random 128-bit numbers, then
// a fixed bijection of h.  Multiply-add-shift is strongly universal when
// the product has at least 64 + 64 - 1 bits (Dietzfelbinger, 1996): for
// x != y the two values of h are independent and uniform, and a bijection
// keeps them so.  Two strings share x with probability at most e: the key's
// bound above if they have one length (0 up to 8 bytes), 2^-32 if not (R
// times a difference of lengths below 2^32).  So two different strings get
// the same top l bits, the home among 2^l slots, with probability at most
// 2^-l + e, and the same home and bits l to 31, the tag the label set
// keeps above an id in the low l bits of a slot, with at most 2^-32 + e: a
// set built without the keys shares homes and tags no more than a random
// placement does, up to e a pair.
//
// What is not proven.  The bounds are for pairs, and the label set probes
// linearly: pairwise independence does not bound the expected length of a
// run of full slots (some four-wise independent families give runs of
// logarithmic length; five-wise independence, or simple tabulation, is
// known to suffice).  For this family run lengths are measured, not proven:
// tests/unit/label_set_test.cpp holds adversarial shapes to what random labels
// give.  The bijection is there for them: multiply-add-shift alone is
// affine, and turns labels that differ in a few bytes into a lattice of
// homes, along which some draws make look-ups visit hundreds of slots on
// average.  Nor are the keys
// independent draws: all follow by SplitMix64 from one number of 61 bits,
// taken from the system's random source, the clock and an address (only the
// last two when there is no such source); the bounds are those of the ideal
// draw that this stands in for.
//
// Base 1 is a weak hash on purpose, for tests whose labels must collide:
// the polynomial sums the bytes, and every string of 9 to 16 bytes gets the
// key 0.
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

  // `base` in [1, prime), the polynomial's base and the seed of the other
  // keys; drawn at random when none is given.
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
      // NH over the halves of its first and its last eight bytes, which
      // overlap: two loads and two products.
      std::uint64_t head, tail;
      std::memcpy(&head, data + from, 8);
      std::memcpy(&tail, data + to - 8, 8);
      return nh(head, tail);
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
  // NH over the 32-bit halves of two words: the key of 9 to 16 bytes
  // from their first and their last eight.
  std::uint64_t nh(std::uint64_t head, std::uint64_t tail) const {
    const auto half = [](std::uint64_t word, int shift, std::uint32_t k) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(word >> shift) + k);
    };
    return (half(head, 0, nh_[0]) * half(head, 32, nh_[1]) + half(tail, 0, nh_[2]) * half(tail, 32, nh_[3])) & nhMask_;
  }
  std::uint64_t of(std::string_view text) const {
    return key(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, text.size());
  }

  // Where a string of `count` bytes with key `key` is placed: the top bits
  // pick its home slot among a power of two, the low 32 are its tag.
  std::uint64_t placed(std::uint64_t key, std::size_t count) const {
    const std::uint64_t x = key + count * lengthKey_;
    // The top half of (A x + C) mod 2^128, A = (aHigh_, aLow_), C likewise.
    std::uint64_t high, low;
    multiply(aLow_, x, high, low);
    const std::uint64_t sum = low + cLow_;
    const std::uint64_t h = high + aHigh_ * x + cHigh_ + (sum < low ? 1 : 0);
    // A fixed bijection, which keeps the bounds of h and breaks up the
    // lattices that an affine map makes of labels differing in a few bytes.
    return (h ^ (h >> 32)) * 0xd6e8feb86659fd93ull;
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

  std::uint32_t nh_[4];      // NH's keys, one a half
  std::uint64_t nhMask_;     // all ones; 0 for the weak hash
  std::uint64_t lengthKey_;  // R, and the placement's A and C
  std::uint64_t aHigh_, aLow_, cHigh_, cLow_;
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
