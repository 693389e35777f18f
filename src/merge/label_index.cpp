/*
 * Fills the hash table that findAt probes, and reads labels back out of it. rebuild first measures
 * the labels, to size the table and reserve the side block for long ones, then copies each
 * distinct label into a slot and frees any block its string held. Equal labels end on one slot,
 * and slotOf_ leads from each id to it, which is how label finds the bytes again. The views label
 * returns point into the index, so they hold only until the next rebuild.
 */
#include "merge/label_index.h"

namespace merge {

void LabelIndex::rebuild(std::vector<std::string>& labels, const std::vector<std::uint8_t>& marks,
                         std::vector<std::uint32_t>& firstOf) {
  const std::size_t count = labels.size();
  longest_ = 0;
  shift_ = 63;
  longNames_.clear();
  for (int byte = 0; byte < 256; ++byte) kinds_[byte] = wordChars[byte] ? wordByte : 0;
  std::size_t longBytes = 0;
  for (const std::string& label : labels) {
    longest_ = std::max(longest_, label.size());
    if (label.size() > inlineBytes) longBytes += sizeof(std::uint64_t) + label.size();
  }
  longNames_.reserve(longBytes);
  hasLength_.assign(longest_ + 1, 0);
  // shift_ falls by one per doubling, so that hash >> shift_ stays below capacity: 3 labels ask
  // for 5 slots, which gives capacity 8 and shift_ 61. The slots left free are what ends a probe.
  std::size_t capacity = 2;
  while (capacity < count + count / 2 + 1) {  // at most two thirds full
    capacity *= 2;
    --shift_;
  }
  slots_.assign(capacity, Slot{});
  slotOf_.resize(count);
  firstOf.resize(count);

  const std::size_t mask = capacity - 1;
  static const std::size_t shortCapacity = std::string().capacity();
  auto hashOf = [&](const std::string& label) {
    // Hash keeps a reference to its Span, so upTo has to run in this same expression, while the
    // temporary lives.
    return Hash(Span{reinterpret_cast<const unsigned char*>(label.data()), label.size(), 0}).upTo(label.size());
  };
  // Each label's home slot is asked for a few labels ahead of its turn, so
  // that a table larger than the caches is filled without waiting on each.
  constexpr std::size_t ahead = 8;
  std::uint64_t hashes[ahead];
  for (std::size_t id = 0; id < std::min(ahead, count); ++id) hashes[id] = hashOf(labels[id]);
  for (std::size_t id = 0; id < count; ++id) {
    std::string& label = labels[id];
    const auto* bytes = reinterpret_cast<const unsigned char*>(label.data());
    hasLength_[label.size()] = 1;
    for (unsigned char byte : label) kinds_[byte] |= labelByte;
    const Span span{bytes, label.size(), 0};
    // hashes is a ring of 8: label 8's hash overwrites entry 0, so label 0's must be taken out
    // first.
    const std::uint64_t h = hashes[id % ahead];
    if (id + ahead < count) {
      hashes[id % ahead] = hashOf(labels[id + ahead]);
      __builtin_prefetch(&slots_[home(hashes[id % ahead])], 1);
    }
    std::size_t s = home(h);
    for (;; s = (s + 1) & mask) {
      const Slot& slot = slots_[s];
      if (slot.ref == 0 || (slot.tag == tagOf(h) && holds(slot, span, label.size()))) break;
    }
    Slot& slot = slots_[s];
    if (slot.ref == 0) {
      slot.ref = static_cast<std::uint32_t>(id + 1);
      slot.tag = tagOf(h);
      slot.mark = marks[id];
      if (label.size() <= inlineBytes) {
        slot.length = static_cast<std::uint8_t>(label.size());
        // assign left the slot zeroed, so the bytes past the label's end stay zero, which holds
        // relies on to compare whole words.
        std::memcpy(slot.bytes, label.data(), label.size());
      } else {
        slot.length = longLength;
        const std::uint64_t place = longNames_.size();
        const std::uint64_t whole = label.size();
        longNames_.append(reinterpret_cast<const char*>(&whole), sizeof whole);
        longNames_.append(label);
        std::memcpy(slot.bytes, label.data(), headBytes);
        std::memcpy(slot.bytes + headBytes, &place, sizeof place);
      }
    }
    slotOf_[id] = static_cast<std::uint32_t>(s);
    // Labels a, b, a give 0, 1, 0.
    firstOf[id] = slot.ref - 1;
    // Freed as it goes, to keep the peak low; a short label holds no block.
    if (label.capacity() > shortCapacity) std::string().swap(label);
  }
}

std::string_view LabelIndex::label(std::size_t id) const {
  const Slot& slot = slots_[slotOf_[id]];
  if (slot.length != longLength) return {reinterpret_cast<const char*>(slot.bytes), slot.length};
  std::uint64_t place, whole;
  std::memcpy(&place, slot.bytes + headBytes, sizeof place);
  std::memcpy(&whole, longNames_.data() + place, sizeof whole);
  return {longNames_.data() + place + sizeof whole, static_cast<std::size_t>(whole)};
}

}  // namespace merge
