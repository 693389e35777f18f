// The labels one source defines: a plain set of distinct labels, each once
// in one block of bytes and found by its placed key in a table probed
// linearly, and the list of the source's definitions in file order.  What the
// renaming derives from them lives in its index (index/source_index.h).
//
// Memory: the label bytes, 4 bytes per distinct label for where it begins,
// up to 12 for its slots, and 4 per definition.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/large_page_allocator.h"
#include "merge/rename/labels/same_bytes.h"
#include "textio/large_pages.h"

namespace merge {

class LabelSet {
 public:
  static constexpr std::uint32_t none = 0xffffffffu;

  explicit LabelSet(std::uint64_t hashBase = LabelHash::randomBase()) : hash_(hashBase) {}

  // Empties the set for the next source, keeping the blocks it holds.
  void clear();

  // Records one definition of `label` (not empty), after those recorded so far.
  void define(std::string_view label);
  // define, for the label pass over a whole source: the label's slot is
  // asked for now and the label placed a few definitions later, so that in
  // a set larger than the caches the misses of several definitions overlap.
  // The labels handed here are defined, in order, by settle(), which must
  // come before the set is read.
  void defineSoon(std::string_view label) {
    // Where the slots fit the caches, holding labels back is work for
    // nothing (1.09 x slower on a source that is all definitions, 1.00 x
    // on 20,000 labels a source, and 7% more instructions on 128,000
    // distinct labels); on 320,000, the pass over the sources took 0.85 x
    // the time of defining each label at once.
    if (waitingCount_ == 0 && slots_.size() < waitFrom) {
      define(label, hash_.of(label));
      return;
    }
    holdBack(label);
  }
  void settle() {
    while (waitingCount_ != 0) defineWaiting();
  }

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
    return findIfPlaced(count, h, [&](std::uint32_t id) { return sameBytes(bytes_.data() + starts_[id], text, count); });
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

  // Asks for large pages over the blocks the look-ups read, as they are
  // now (textio/large_pages.h): the label pass is over.
  void adviseLargePages() const;
  // Whether the look-ups spread over 2^18 slots or more (from about 87,000
  // labels, whose blocks pass 2 MiB).  Fewer labels, however long, are
  // read at few places, which the address translation holds.
  bool looksUpWidely() const { return slots_.size() >= std::size_t{1} << 18; }

  // The bytes the look-ups read from: the slots, the starts and the labels.
  std::size_t lookUpBytes() const {
    return slots_.size() * sizeof(Slot) + starts_.size() * sizeof(std::uint32_t) + bytes_.size();
  }

  // For the look-ahead (look_ahead.h): the slot a look-up with placed key
  // h begins at, which only a set with slots has; the first label with h's
  // tag among the `near` slots from s on, before a free one, or none; and
  // where a label's start and bytes lie.  A set two thirds full leaves
  // many labels several slots past their home, and a look-up the
  // look-ahead finds no label for waits on every miss in turn: at
  // 1,280,000 labels a source, 4 slots left 7.8 % of the look-ups without
  // one, and 16 slots (a cache line of them) leave 2.2 %, for 0.97 x the
  // time; 32 measured no faster.
  static constexpr std::size_t near = 16;
  bool hasSlots() const { return !slots_.empty(); }
  std::size_t homeSlot(std::uint64_t h) const { return home(h); }
  const void* slotPlace(std::size_t s) const { return &slots_[s]; }
  std::uint32_t taggedNear(std::size_t s, std::uint64_t h) const {
    const std::uint32_t tag = tagOf(h);
    for (std::size_t k = 0; k < near; ++k) {
      const Slot slot = slots_[s];
      if (slot == 0) return none;
      if (const std::uint32_t id = taggedId(slot, tag); id != none) return id;
      if (++s == slots_.size()) s = 0;
    }
    return none;
  }
  const void* startPlace(std::uint32_t id) const { return &starts_[id]; }
  const void* bytesPlace(std::uint32_t id) const { return bytes_.data() + starts_[id]; }

  // Where the set places a key of a string of `count` bytes: its low bits
  // are the tag (Slot), its top bits pick the home slot (LabelHash::placed,
  // whose bounds label_hash.h states).
  std::uint64_t placed(std::uint64_t key, std::size_t count) const { return hash_.placed(key, count); }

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
    return sameBytes(bytes_.data() + starts_[id], text, count);
  }
  void grow();
  void define(std::string_view label, std::uint64_t key);
  void holdBack(std::string_view label);
  void defineWaiting();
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
  LookUpBytes bytes_;                       // the distinct labels, one after another
  LookUpVector<std::uint32_t> starts_{0};   // where each label's bytes begin, and one past the last
  LookUpVector<Slot> slots_;                // at most two thirds full
  std::uint32_t idMask_ = 0;                // the slot count less one (Slot)
  std::vector<std::uint32_t> definitions_;  // a label id per definition line
  std::size_t longest_ = 0;
  // The labels defineSoon holds, oldest first from waitingFirst_; a longer
  // label is defined at once, after them.
  static constexpr std::size_t waitingRing = 8, waitingLength = 48;
  static constexpr std::size_t waitFrom = std::size_t{1} << 19;  // slots: from about 175,000 labels
  struct Waiting {
    std::uint64_t key;
    std::size_t length;
    char bytes[waitingLength];
  };
  Waiting waiting_[waitingRing];
  std::size_t waitingFirst_ = 0, waitingCount_ = 0;
};

}  // namespace merge
