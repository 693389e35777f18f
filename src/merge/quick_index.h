// The look-up of the common path and of a piece of one 'L': each label in
// one 32-byte slot with its first 16 bytes, its length and its first pair,
// so that a look-up that hits reads one slot and, for a label of at most 16
// bytes, nothing else.  Made for sources of up to `maxLabels` distinct
// labels, where it stays within 2 MiB; past that its slots miss the caches
// as the label set's do, and measured no faster, so larger sources are
// looked up in the label set (findBelow).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "merge/label_set.h"
#include "merge/same_bytes.h"
#include "merge/source_table.h"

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

class QuickIndex {
 public:
  static constexpr std::size_t maxLabels = std::size_t{1} << 15;

  struct Slot {
    std::uint64_t head[2];  // the first 16 bytes, zero past the label's end
    std::uint32_t tag;      // the placed key's low half
    std::uint32_t length;   // 0 for a free slot
    std::uint32_t pair;     // the label's first pair
    std::uint32_t label;
  };
  static_assert(sizeof(Slot) == 32);

  // Empty when the source has more than maxLabels labels, or when new names
  // can complete its labels: then most lines that name labels go the
  // completion path's way, and the slots would only add to its memory.
  void build(const LabelSet& labels, const SourceTable& table);
  bool built() const { return !slots_.empty(); }

  // The label that is text[from .. to) (text holds `size` bytes, key is the
  // stretch's key) and whose first pair `open` takes, or none.  `known`
  // bytes of its start are known to equal those of such a label already
  // when knows(label) says so.  A label that `open` refuses is never
  // compared.
  template <typename Open, typename Knows>
  std::uint32_t find(const LabelSet& labels, const unsigned char* text, std::size_t size, std::size_t from,
                     std::size_t to, std::uint64_t key, Open&& open, Knows&& knows, std::size_t known,
                     std::uint32_t& pair) const {
    const std::size_t count = to - from;
    const std::uint64_t h = labels.placed(key, count);
    if (!((filter_[filterWord(h)] >> (h & 63)) & 1)) return LabelSet::none;
    const auto tag = static_cast<std::uint32_t>(h);
    std::uint64_t head[2];
    headOf(text, size, from, to, head);
    for (std::size_t s = static_cast<std::size_t>(((h >> 32) * slots_.size()) >> 32);;) {
      const Slot& slot = slots_[s];
      if (slot.length == 0) return LabelSet::none;
      if (slot.tag == tag && slot.length == count && slot.head[0] == head[0] && slot.head[1] == head[1] &&
          open(slot.pair)) {
        const std::size_t skip = count <= 16 ? count : knows(slot.label) && known > 16 ? known : 16;
        if (sameBytes(labels.label(slot.label).data() + skip, reinterpret_cast<const char*>(text) + from + skip,
                      count - skip)) {
          pair = slot.pair;
          return slot.label;
        }
      }
      if (++s == slots_.size()) s = 0;
    }
  }

  // find with the pairs below `shut` open, through the slots when they are
  // built and through the label set otherwise.
  template <typename Knows>
  std::uint32_t findBelow(const LabelSet& labels, const SourceTable& table, const unsigned char* text,
                          std::size_t size, std::size_t from, std::size_t to, std::uint64_t key, std::uint32_t shut,
                          Knows&& knows, std::size_t known, std::uint32_t& pair) const {
    if (built())
      return find(labels, text, size, from, to, key, [&](std::uint32_t open) { return open < shut; }, knows, known,
                  pair);
    const std::size_t count = to - from;
    const std::uint32_t label = labels.findIf(count, key, [&](std::uint32_t id) {
      if (table.firstPair(id) >= shut) return false;
      const std::size_t skip = known > 0 && knows(id) ? known : 0;
      return sameBytes(labels.label(id).data() + skip, reinterpret_cast<const char*>(text) + from + skip, count - skip);
    });
    if (label != LabelSet::none) pair = table.firstPair(label);
    return label;
  }

 private:
  std::vector<Slot> slots_;
  static std::size_t filterWord(std::uint64_t h) { return static_cast<std::size_t>(h >> 16) % (filterBits / 64); }
  // One bit per placed key's bits 0 to 5 and 16 to 27, set for every label: most
  // stretches that are no label are told so here, by a word that stays in
  // the nearest cache, without a probe of the slots.
  static constexpr std::size_t filterBits = std::size_t{1} << 18;
  std::vector<std::uint64_t> filter_;
};

}  // namespace merge
