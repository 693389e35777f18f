#include "merge/rename/labels/label_set.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace merge {

void LabelSet::clear() {
  bytes_.clear();
  starts_.assign(1, 0);
  std::fill(slots_.begin(), slots_.end(), Slot{0});
  definitions_.clear();
  longest_ = 0;
}

void LabelSet::release() {
  std::string().swap(bytes_);
  std::vector<std::uint32_t>(1, 0).swap(starts_);
  std::vector<Slot>().swap(slots_);
  idMask_ = 0;
  std::vector<std::uint32_t>().swap(definitions_);
  std::vector<std::uint64_t>().swap(keys_);
  longest_ = 0;
}

void LabelSet::place(std::uint32_t id, std::uint64_t key) {
  const std::uint64_t h = placed(key, length(id));
  std::size_t s = home(h);
  while (slots_[s] != 0)
    if (++s == slots_.size()) s = 0;
  slots_[s] = slotFor(id, tagOf(h));
}

std::size_t LabelSet::probes(std::string_view text) const {
  if (slots_.empty()) return 0;
  const std::uint64_t key = hash_.of(text);
  std::uint32_t tag = 0;
  const std::size_t last = slotOf(text.data(), text.size(), key, tag);
  const std::size_t first = home(placed(key, text.size()));
  // The run wraps around the end of the table.
  return (last + slots_.size() - first) % slots_.size() + 1;
}

void LabelSet::grow() {
  // Offsets and ids are 32-bit; a source holding more labels than that
  // cannot be renamed in this much memory anyway.
  if (size() >= 0x40000000u) throw std::bad_alloc();
  // Twice the slots each time, so that a label is placed again about once
  // on average however many come.
  const std::size_t slots = std::max<std::size_t>(16, 2 * slots_.size());
  // Fewer than 2^30 labels fill more than two thirds of at most 2^30 slots:
  // a slot keeps a bit of tag above the id.
  assert(slots <= std::size_t{1} << 31);
  std::vector<Slot>().swap(slots_);
  slots_.assign(slots, Slot{0});
  idMask_ = static_cast<std::uint32_t>(slots - 1);
  for (std::uint32_t id = 0; id < size(); ++id) place(id, hash_.of(label(id)));
}

void LabelSet::define(std::string_view text) { define(text, hash_.of(text)); }

void LabelSet::defineAll(std::span<const std::string_view> labels) {
  keys_.resize(labels.size());
  for (std::size_t k = 0; k < labels.size(); ++k) {
    keys_[k] = hash_.of(labels[k]);
    if (!slots_.empty()) prefetch(&slots_[home(placed(keys_[k], labels[k].size()))]);
  }
  for (std::size_t k = 0; k < labels.size(); ++k) define(labels[k], keys_[k]);
}

void LabelSet::define(std::string_view text, std::uint64_t h) {
  if (slots_.empty()) grow();
  // One probe finds the label or the free slot it takes.
  std::uint32_t tag = 0;
  const std::size_t s = slotOf(text.data(), text.size(), h, tag);
  std::uint32_t id = idIn(slots_[s]);
  if (slots_[s] == 0) {
    if (bytes_.size() + text.size() > 0xffffffffu) throw std::bad_alloc();
    id = static_cast<std::uint32_t>(size());
    // A label larger than all before it gets room for itself alone, so
    // that one huge label is not held twice over.
    if (text.size() > bytes_.size()) bytes_.reserve(bytes_.size() + text.size());
    bytes_.append(text);
    starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    longest_ = std::max(longest_, text.size());
    slots_[s] = slotFor(id, tag);
    if (3 * size() > 2 * slots_.size()) grow();
  }
  definitions_.push_back(id);
}

}  // namespace merge
