#include "merge/label_index.h"

namespace merge {

LabelIndex::LabelIndex(const std::vector<std::string>& labels) : labels_(labels) {
  std::size_t capacity = 2;
  shift_ = 63;
  while (capacity < 2 * labels.size()) {
    capacity *= 2;
    --shift_;
  }
  slots_.assign(capacity, 0);
  for (const std::string& label : labels) longest_ = label.size() > longest_ ? label.size() : longest_;
  hasLength_.assign(longest_ + 1, false);

  const std::size_t mask = capacity - 1;
  for (std::size_t id = 0; id < labels.size(); ++id) {
    const std::string& label = labels[id];
    if (label.empty()) continue;
    hasLength_[label.size()] = true;
    std::uint64_t hash = seed;
    for (unsigned char byte : label) hash = extend(hash, byte);
    for (std::size_t slot = slotOf(hash, label.size());; slot = (slot + 1) & mask) {
      std::uint32_t entry = slots_[slot];
      if (entry == 0) {
        slots_[slot] = static_cast<std::uint32_t>(id + 1);
        break;
      }
      if (labels_[entry - 1] == label) break;  // an earlier equal label keeps the id
    }
  }
}

std::uint32_t LabelIndex::idOf(std::string_view label) const {
  std::uint32_t id = 0;
  findAt(label, 0, [&](std::uint32_t found, std::size_t length) {
    if (length == label.size()) id = found;
  });
  return id;
}

}  // namespace merge
