#include "merge/label_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace merge {

void LabelSet::clear() {
  bytes_.clear();
  starts_.assign(1, 0);
  std::fill(slots_.begin(), slots_.end(), Slot{});
  std::fill(filter_.begin(), filter_.end(), 0);
  definitions_.clear();
  longest_ = 0;
}

void LabelSet::place(std::uint32_t id, std::uint64_t key) {
  const std::size_t count = length(id);
  const std::uint64_t h = mix(key, count);
  std::size_t s = home(h);
  while (slots_[s].ref != 0)
    if (++s == slots_.size()) s = 0;
  Slot& slot = slots_[s];
  headOf(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size(), starts_[id], starts_[id] + count,
         slot.head);
  slot.tag = static_cast<std::uint32_t>(h);
  slot.length = static_cast<std::uint32_t>(count);
  slot.pair = 0;
  slot.ref = id + 1;
  filter_[(h >> 16) & (filter_.size() - 1)] |= std::uint64_t{1} << (h & 63);
}

void LabelSet::grow() {
  // Offsets and ids are 32-bit; a source holding more labels than that
  // cannot be renamed in this much memory anyway.
  if (size() >= 0x40000000u) throw std::bad_alloc();
  std::vector<Slot>().swap(slots_);
  slots_.assign(std::max<std::size_t>(16, 2 * size()), Slot{});
  // Four bits a label, in a power of two of words.
  filter_.assign(std::bit_ceil(std::max<std::size_t>(1, size() / 16)), 0);
  for (std::uint32_t id = 0; id < size(); ++id) place(id, hash_.of(label(id)));
}

void LabelSet::define(std::string_view text) {
  const std::uint64_t h = hash_.of(text);
  std::uint32_t id = find(text.data(), text.size(), h);
  if (id == none) {
    if (bytes_.size() + text.size() > 0xffffffffu) throw std::bad_alloc();
    id = static_cast<std::uint32_t>(size());
    // A label larger than all before it gets room for itself alone, so
    // that one huge label is not held twice over.
    if (text.size() > bytes_.size()) bytes_.reserve(bytes_.size() + text.size());
    bytes_.append(text);
    starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    longest_ = std::max(longest_, text.size());
    if (3 * size() > 2 * slots_.size()) {
      grow();  // places every label, the new one included
    } else {
      place(id, h);
    }
  }
  definitions_.push_back(id);
}

void LabelSet::assignPairs(const std::vector<std::uint32_t>& firstPair) {
  for (Slot& slot : slots_)
    if (slot.ref != 0) slot.pair = firstPair[slot.ref - 1];
}

}  // namespace merge
