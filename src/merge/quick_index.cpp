/*
 * Copies the labels of a small enough source into a hash table, each with its first pair beside
 * its leading bytes for find to read together.
 */
#include "merge/quick_index.h"

namespace merge {

void QuickIndex::build(const LabelSet& labels, const SourceTable& table) {
  const std::size_t count = labels.size();
  slots_.clear();
  if (count == 0 || count > maxLabels || table.completable()) {
    // clear alone would keep the block; the swap gives it up, and empty slots_ send findBelow to
    // the label set.
    std::vector<Slot>().swap(slots_);
    return;
  }
  // At most half full.
  slots_.assign(2 * count + 1, Slot{});
  filter_.assign(filterBits / 64, 0);
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels.label(id);
    const auto* bytes = reinterpret_cast<const unsigned char*>(label.data());
    const std::uint64_t h = labels.placed(labels.hash().of(label), label.size());
    // Scales the hash's high half to the slot count, as find does: 0x80000000 with 7 slots gives
    // slot 3.
    std::size_t s = static_cast<std::size_t>(((h >> 32) * slots_.size()) >> 32);
    while (slots_[s].length != 0)
      if (++s == slots_.size()) s = 0;
    filter_[filterWord(h)] |= std::uint64_t{1} << (h & 63);
    Slot& slot = slots_[s];
    headOf(bytes, label.size(), 0, label.size(), slot.head);
    slot.tag = static_cast<std::uint32_t>(h);
    slot.length = static_cast<std::uint32_t>(label.size());
    slot.pair = table.firstPair(id);
    slot.label = id;
  }
}

}  // namespace merge
