// The labels one source defines: a plain set of distinct labels, each once
// in one block of bytes and found by its hash in an open-addressing table,
// and the list of the source's definitions in file order.  What the
// renaming derives from them lives in its own table (source_table.h).
//
// Each label has one 32-byte slot with its first 16 bytes, its length and,
// once the source is numbered, its first pair: a look-up that hits reads
// one slot and, for a label of at most 16 bytes, nothing else.  A bit
// filter in front of the slots, four bits a label and small enough to stay
// in a near cache, tells most stretches that are no label so without a
// probe.
//
// Memory: the label bytes, 4 bytes per distinct label for where it begins,
// up to 64 for its slots (at most two thirds full, half full right after a
// growth), half a byte for the filter, and 4 per definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "merge/label_hash.h"

namespace merge {

// The first 16 bytes of text[from .. to), zero past its end, where text
// holds `size` bytes.
inline void headOf(const unsigned char* text, std::size_t size, std::size_t from, std::size_t to,
                   std::uint64_t head[2]) {
  const std::size_t count = to - from < 16 ? to - from : 16;
  if (from + 16 <= size) {
    std::memcpy(head, text + from, 16);
    if (count < 16) std::memset(reinterpret_cast<unsigned char*>(head) + count, 0, 16 - count);
    return;
  }
  head[0] = head[1] = 0;
  std::memcpy(head, text + from, count);
}

class LabelSet {
 public:
  static constexpr std::uint32_t none = 0xffffffffu;

  explicit LabelSet(std::uint64_t hashBase = LabelHash::randomBase())
      : hash_(hashBase), seed_(hashBase * 0x9e3779b97f4a7c15ull) {}

  // Empties the set for the next source, keeping the blocks it holds.
  void clear();

  // Records one definition of `label` (not empty), after those recorded so far.
  void define(std::string_view label);

  std::size_t size() const { return starts_.size() - 1; }  // distinct labels
  std::string_view label(std::uint32_t id) const { return {bytes_.data() + starts_[id], length(id)}; }
  // A label's bytes end where the next one's begin; the last start only
  // marks the end.
  std::size_t length(std::uint32_t id) const { return starts_[id + 1] - starts_[id]; }
  // The label id of each definition, in file order.
  const std::vector<std::uint32_t>& definitions() const { return definitions_; }
  std::size_t longest() const { return longest_; }

  // Writes each label's first pair, firstPair[id], into its slot.
  void assignPairs(const std::vector<std::uint32_t>& firstPair);

  // The id of the label that is text[0 .. count), whose key (as
  // LabelHash::key gives it) is `key`, or none.
  std::uint32_t find(const char* text, std::size_t count, std::uint64_t key) const {
    std::uint32_t pair = 0;
    return findStretch(reinterpret_cast<const unsigned char*>(text), count, 0, count, key,
                       [](std::uint32_t) { return true; }, [](std::uint32_t) { return false; }, 0, pair);
  }
  std::uint32_t find(std::string_view text) const { return find(text.data(), text.size(), hash_.of(text)); }
  // The first label of `count` bytes whose key (as LabelHash::key gives
  // it) is `key` that accept(id) takes, or none; accept compares the bytes
  // (and may refuse a label for reasons of its own, before comparing).
  template <typename Accept>
  std::uint32_t findIf(std::size_t count, std::uint64_t key, Accept&& accept) const {
    if (slots_.empty()) return none;
    const std::uint64_t h = mix(key, count);
    if (!passes(h)) return none;
    const auto tag = static_cast<std::uint32_t>(h);
    for (std::size_t s = home(h);;) {
      const Slot& slot = slots_[s];
      if (slot.ref == 0) return none;
      if (slot.tag == tag && slot.length == count && accept(slot.ref - 1)) return slot.ref - 1;
      if (++s == slots_.size()) s = 0;
    }
  }
  // The label that is text[from .. to) (text holds `size` bytes, key is the
  // stretch's key) and whose first pair `open` takes, or none; its first
  // pair goes to `pair`.  `known` bytes of its start are known to equal
  // those of such a label already when knows(label) says so.  A label
  // that `open` refuses is never compared.
  template <typename Open, typename Knows>
  std::uint32_t findStretch(const unsigned char* text, std::size_t size, std::size_t from, std::size_t to,
                            std::uint64_t key, Open&& open, Knows&& knows, std::size_t known,
                            std::uint32_t& pair) const {
    if (slots_.empty()) return none;
    const std::size_t count = to - from;
    const std::uint64_t h = mix(key, count);
    if (!passes(h)) return none;
    const auto tag = static_cast<std::uint32_t>(h);
    std::uint64_t head[2];
    headOf(text, size, from, to, head);
    for (std::size_t s = home(h);;) {
      const Slot& slot = slots_[s];
      if (slot.ref == 0) return none;
      if (slot.tag == tag && slot.length == count && slot.head[0] == head[0] && slot.head[1] == head[1] &&
          open(slot.pair)) {
        const std::uint32_t id = slot.ref - 1;
        const std::size_t skip = count <= 16 ? count : knows(id) && known > 16 ? known : 16;
        if (std::memcmp(bytes_.data() + starts_[id] + skip, text + from + skip, count - skip) == 0) {
          pair = slot.pair;
          return id;
        }
      }
      if (++s == slots_.size()) s = 0;
    }
  }

  const LabelHash& hash() const { return hash_; }
  LabelHash& hash() { return hash_; }

 private:
  struct Slot {
    std::uint64_t head[2] = {0, 0};  // the first 16 bytes, zero past the label's end
    std::uint32_t tag = 0;           // the placed key's low half
    std::uint32_t length = 0;
    std::uint32_t pair = 0;  // the label's first pair, once assigned
    std::uint32_t ref = 0;   // id + 1; 0 for a free slot
  };
  static_assert(sizeof(Slot) == 32);
  // A key mixed with this run's seed: its low half is the tag, its high
  // half picks the home slot and the filter's bit.
  std::uint64_t mix(std::uint64_t key, std::size_t count) const {
    std::uint64_t h = (key ^ seed_) + count * 0xd6e8feb86659fd93ull;
    h = (h ^ (h >> 32)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 29)) * 0x94d049bb133111ebull;
    return h ^ (h >> 32);
  }
  std::size_t home(std::uint64_t h) const { return static_cast<std::size_t>(((h >> 32) * slots_.size()) >> 32); }
  // The filter's bit of a placed key: bits 0 to 5 and 16 on of it.
  bool passes(std::uint64_t h) const { return (filter_[(h >> 16) & (filter_.size() - 1)] >> (h & 63)) & 1; }
  void grow();
  void place(std::uint32_t id, std::uint64_t key);

  LabelHash hash_;
  std::uint64_t seed_;
  std::string bytes_;                       // the distinct labels, one after another
  std::vector<std::uint32_t> starts_{0};    // where each label's bytes begin, and one past the last
  std::vector<Slot> slots_;                 // at most two thirds full
  std::vector<std::uint64_t> filter_;       // a power of two of words, bits set for every label
  std::vector<std::uint32_t> definitions_;  // a label id per definition line
  std::size_t longest_ = 0;
};

}  // namespace merge
