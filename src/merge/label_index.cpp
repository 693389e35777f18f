#include "merge/label_index.h"

namespace merge {

LabelIndex::LabelIndex(std::vector<std::string>&& labels, std::vector<std::uint32_t>& firstOf) {
  const std::size_t count = labels.size();
  std::size_t bytes = 0;
  for (const std::string& label : labels) {
    bytes += sizeof(RecordHead) + label.size();
    longest_ = std::max(longest_, label.size());
  }
  records_.reserve(bytes);
  recordOf_.reserve(count);
  hasLength_.assign(longest_ + 1, 0);
  std::size_t capacity = 2;
  while (capacity < count + count / 2 + 1) {  // at most two thirds full
    capacity *= 2;
    --shift_;
  }
  slots_.assign(capacity, 0);
  firstOf.resize(count);

  const std::size_t mask = capacity - 1;
  for (std::size_t id = 0; id < count; ++id) {
    std::string& label = labels[id];
    const std::size_t place = records_.size();
    const RecordHead h{static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(label.size())};
    records_.append(reinterpret_cast<const char*>(&h), sizeof h);
    records_.append(label);
    recordOf_.push_back(place);
    hasLength_[label.size()] = 1;

    std::uint64_t hash = seed;
    for (unsigned char byte : label) hash = extend(hash, byte);
    const std::uint64_t mixed = mix(hash, label.size());
    for (std::size_t slot = static_cast<std::size_t>(mixed >> shift_);; slot = (slot + 1) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (entry == 0) {
        slots_[slot] = tagOf(mixed) | (place + 1);
        firstOf[id] = static_cast<std::uint32_t>(id);
        break;
      }
      const std::size_t other = (entry & placeBits) - 1;
      if (tagOf(entry) == tagOf(mixed) && recordLabel(other) == label) {
        firstOf[id] = head(other).id;
        break;
      }
    }
    std::string().swap(label);  // freed as it goes, to keep the peak low
  }
}

}  // namespace merge
