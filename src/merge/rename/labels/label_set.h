// The labels one source defines: the distinct labels, each once in one
// block of bytes and found by its placed key in a table probed linearly,
// and the list of the source's definitions in file order.  What the
// renaming derives from them lives in its index (index/source_index.h).
//
// Memory: the label bytes, 4 bytes per distinct label for where it begins,
// up to 12 for its slots, and 4 per definition.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "merge/rename/labels/label_hash.h"
#include "merge/rename/prefetch.h"

namespace merge {

class LabelSet {
 public:
  static constexpr std::uint32_t none = 0xffffffffu;

  explicit LabelSet(std::uint64_t hashBase = LabelHash::randomBase()) : hash_(hashBase) {}

  // Empties the set for the next source, keeping the blocks it holds; or
  // giving them back.
  void clear();
  void release();

  // Records one definition of `label` (not empty), after those recorded so far.
  void define(std::string_view label);
  // define for each of `labels` in turn, all their slots asked for first,
  // so that in a set larger than the caches their misses overlap.
  void defineAll(std::span<const std::string_view> labels);
  std::size_t size() const { return starts_.size() - 1; }  // distinct labels
  std::string_view label(std::uint32_t id) const { return {bytes_.data() + starts_[id], length(id)}; }
  // A label's bytes end where the next one's begin; the last start only
  // marks the end.
  std::size_t length(std::uint32_t id) const { return starts_[id + 1] - starts_[id]; }
  // The label id of each definition, in file order.
  const std::vector<std::uint32_t>& definitions() const { return definitions_; }
  std::size_t longest() const { return longest_; }
  // Every distinct label's bytes, one after another.
  std::string_view allBytes() const { return bytes_; }

  // The id of the label that is text[0 .. count), whose key (as
  // LabelHash::key gives it) is `key`, or none.
  std::uint32_t find(const char* text, std::size_t count, std::uint64_t key) const {
    return findPlaced(text, count, placed(key, count));
  }
  // find, given the placed key (placed below).
  std::uint32_t findPlaced(const char* text, std::size_t count, std::uint64_t h) const {
    // findIfPlaced has compared the lengths.
    return findIfPlaced(count, h, [&](std::uint32_t id) { return std::memcmp(bytes_.data() + starts_[id], text, count) == 0; });
  }
  std::uint32_t find(std::string_view text) const { return find(text.data(), text.size(), hash_.of(text)); }
  // The first label of `count` bytes whose key is `key` (as LabelHash::key
  // gives it) that accept(id) takes, or none; accept compares the bytes
  // (and may refuse a label for reasons of its own, before comparing).
  template <typename Accept>
  std::uint32_t findIf(std::size_t count, std::uint64_t key, Accept&& accept) const {
    return findIfPlaced(count, placed(key, count), accept);
  }
  template <typename Accept>
  std::uint32_t findIfPlaced(std::size_t count, std::uint64_t h, Accept&& accept) const {
    if (slots_.empty()) return none;
    const std::uint32_t tag = tagOf(h);
    for (std::size_t s = home(h);;) {
      const Slot slot = slots_[s];
      if (slot == 0) return none;
      if (const std::uint32_t id = taggedId(slot, tag); id != none && length(id) == count && accept(id)) return id;
      if (++s == slots_.size()) s = 0;
    }
  }

  // Where the set places a key of a string of `count` bytes: its low bits
  // are the tag (Slot), its top bits pick the home slot (LabelHash::placed,
  // whose bounds label_hash.h states).
  std::uint64_t placed(std::uint64_t key, std::size_t count) const { return hash_.placed(key, count); }

  // For a look-up to come, of a string whose placed key is `h`: asks for
  // its home slot; then, that slot come, for the start and the first pair
  // of the label there with its tag (guess, none where there is none);
  // then, those come, for its bytes.  Only a guess, which the look-up
  // itself checks: asking for memory changes nothing but its speed.
  void prefetchSlot(std::uint64_t h) const {
    if (!slots_.empty()) prefetch(&slots_[home(h)]);
  }
  std::uint32_t guess(std::uint64_t h) const {
    if (slots_.empty()) return none;
    const std::uint32_t tag = tagOf(h);
    // The slots from the home up to the next sixteenth, about a cache
    // line, and no further: a guess.
    const std::size_t s = home(h), end = std::min(slots_.size(), (s | 15) + 1);
    for (std::size_t k = s; k < end && slots_[k] != 0; ++k)
      if (const std::uint32_t id = taggedId(slots_[k], tag); id != none) return id;
    return none;
  }
  void prefetchStart(std::uint32_t id) const { prefetch(&starts_[id]); }
  void prefetchBytes(std::uint32_t id) const { prefetch(bytes_.data() + starts_[id]); }

  // How many slots a look-up of `text` visits, the last one included: what
  // the placement makes it cost.
  std::size_t probes(std::string_view text) const;

  const LabelHash& hash() const { return hash_; }
  LabelHash& hash() { return hash_; }

 private:
  // A slot is one word: 0 where free, else the label's id + 1 in its low
  // k bits, for 2^k slots, and the placed key's bits k to 31 above them,
  // its tag.  The set is at most two thirds full, so an id + 1 is below
  // 2^k; the tag keeps 32 - k bits (at least one, as grow refuses a set of
  // 2^30 labels, which keeps it to 2^31 slots), disjoint from the top bits
  // that pick the home slot.
  using Slot = std::uint32_t;
  std::uint32_t tagOf(std::uint64_t h) const { return static_cast<std::uint32_t>(h) & ~idMask_; }
  std::uint32_t idIn(Slot slot) const { return (slot & idMask_) - 1; }
  // The id in a full slot whose tag is `tag`, or none: the tags cancel
  // out, leaving the id + 1, exactly where they are the same.
  std::uint32_t taggedId(Slot slot, std::uint32_t tag) const {
    assert(slot != 0);
    const std::uint32_t rest = slot ^ tag;
    return rest <= idMask_ ? rest - 1 : none;
  }
  Slot slotFor(std::uint32_t id, std::uint32_t tag) const {
    assert(id < idMask_ && (tag & idMask_) == 0);
    return tag | (id + 1);
  }
  // The top log2(slots) bits of h, as the slot count is a power of two of
  // at most 2^32: disjoint from the tag's bits.
  std::size_t home(std::uint64_t h) const {
    assert(std::has_single_bit(slots_.size()) && slots_.size() <= (std::uint64_t{1} << 32));
    return static_cast<std::size_t>(((h >> 32) * slots_.size()) >> 32);
  }
  bool holds(std::uint32_t id, const char* text, std::size_t count, std::uint64_t key) const {
    if (length(id) != count) return false;
    // Up to 8 bytes the key is the bytes themselves.
    if (count <= 8)
      return hash_.key(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size(), starts_[id],
                       starts_[id] + count) == key;
    return std::memcmp(bytes_.data() + starts_[id], text, count) == 0;
  }
  void grow();
  void define(std::string_view label, std::uint64_t key);
  void place(std::uint32_t id, std::uint64_t h);
  // The slot of the label that is text[0 .. count) with key `key`, or the
  // free slot where it would go, with the placed key's tag.
  std::size_t slotOf(const char* text, std::size_t count, std::uint64_t key, std::uint32_t& tag) const {
    const std::uint64_t h = placed(key, count);
    tag = tagOf(h);
    for (std::size_t s = home(h);;) {
      const Slot slot = slots_[s];
      if (slot == 0) return s;
      if (const std::uint32_t id = taggedId(slot, tag); id != none && holds(id, text, count, key)) return s;
      if (++s == slots_.size()) s = 0;
    }
  }

  LabelHash hash_;
  std::string bytes_;                        // the distinct labels, one after another
  std::vector<std::uint32_t> starts_{0};     // where each label's bytes begin, and one past the last
  std::vector<Slot> slots_;                  // at most two thirds full
  std::uint32_t idMask_ = 0;                // the slot count less one (Slot)
  std::vector<std::uint32_t> definitions_;  // a label id per definition line
  std::vector<std::uint64_t> keys_;          // defineAll's work space
  std::size_t longest_ = 0;
};

}  // namespace merge
