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
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace merge {

class LabelHash {
 public:
  static constexpr std::uint64_t prime = (std::uint64_t{1} << 61) - 1;

  // `base` in [1, prime); a base drawn at random when none is given.
  explicit LabelHash(std::uint64_t base = randomBase());

  static std::uint64_t randomBase();
  std::uint64_t base() const { return power_[1]; }

  static std::uint64_t mulMod(std::uint64_t a, std::uint64_t b);
  static std::uint64_t addMod(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t s = a + b;
    return s >= prime ? s - prime : s;
  }
  static std::uint64_t subMod(std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : a + prime - b; }

  // The hash of `prefix` followed by bytes[0 .. count), given the hash of
  // `prefix`.  Eight bytes cost one multiplication.
  std::uint64_t extend(std::uint64_t prefix, const unsigned char* bytes, std::size_t count) const;
  std::uint64_t of(std::string_view text) const {
    return extend(0, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }

  // B^n.  Lengths up to the one given to reachPowers cost one
  // multiplication; longer ones are computed by squaring.
  std::uint64_t power(std::size_t n) const;
  void reachPowers(std::size_t longest);

 private:
  // weight_[k][b] = b * B^k for k = 0 .. 7: a byte's share at its place.
  std::uint64_t weight_[8][256];
  std::uint64_t power_[9];              // B^0 .. B^8
  std::vector<std::uint64_t> power8_;   // (B^8)^m
};

// Hashes of the stretches of one line, from hashes of its prefixes that are
// kept every eight bytes and made as far as they are asked for.
class LineHashes {
 public:
  // `every8` is work space, kept by the caller to spare allocations.
  LineHashes(const LabelHash& hash, std::string_view line, std::vector<std::uint64_t>& every8)
      : hash_(hash), line_(line), every8_(every8) {
    every8_.assign(1, 0);
  }
  // hash(line[from .. to)).
  std::uint64_t of(std::size_t from, std::size_t to);

 private:
  std::uint64_t prefix(std::size_t end);
  const LabelHash& hash_;
  std::string_view line_;
  std::vector<std::uint64_t>& every8_;  // every8_[m] = hash(line[0 .. 8m))
};

}  // namespace merge
