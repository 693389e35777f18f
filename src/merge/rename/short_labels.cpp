#include "merge/rename/short_labels.h"

#include <vector>

#include "merge/rename/index/byte_classes.h"
#include "merge/rename/index/label_lengths.h"
#include "merge/rename/index/table_order.h"
#include "merge/rename/rename_rule.h"

namespace merge {

void ShortLabels::build(const LabelSet& labels, const TableOrder& order, const ByteClasses& classes,
                        const LabelLengths& lengths) {
  lengths_ = &lengths;
  for (int byte = 0; byte < 256; ++byte) held_[byte] = classes.inSomeLabel(static_cast<unsigned char>(byte));
  std::vector<bool> isShortLabel(labels.size());
  std::size_t count = 0;
  for (std::uint32_t id = 0; id < labels.size(); ++id) {
    isShortLabel[id] = isShort(labels.label(id));
    count += isShortLabel[id] ? 1 : 0;
  }
  count_ = count;
  first_ = order.firstNumber();
  decimal_ = order.numberOf(static_cast<std::uint32_t>(order.pairCount())) <= 99999999;
  // A bucket for every three labels leaves a quarter of the slots free.
  bucketCount_ = count == 0 ? 0 : static_cast<std::uint32_t>(count / 3 + 1);
  buckets_.assign(bucketCount_, Bucket{});
  // Each label's home is asked for `ahead` short labels before it is
  // placed, so that the misses of the buckets overlap.
  constexpr std::size_t ahead = 16;
  struct Coming {
    Key key;
    std::uint32_t bucket, id;
  };
  Coming coming[ahead];
  std::size_t taken = 0, placed = 0;
  const auto place = [&](const Coming& label) {
    for (std::uint32_t bucket = label.bucket;; bucket = bucket + 1 == bucketCount_ ? 0 : bucket + 1) {
      // A bucket's slots are taken in order, so the slots taken tell the
      // first free one.
      Slot* slots = buckets_[bucket].slots;
      const int used = (slots[0].head != 0) + (slots[1].head != 0) + (slots[2].head != 0) + (slots[3].head != 0);
      if (used == 4) continue;
      slots[used] = {label.key.head, label.key.tail, markOf(order.firstPair(label.id))};
      return;
    }
  };
  for (std::uint32_t id = 0; id < labels.size(); ++id) {
    if (!isShortLabel[id]) continue;
    const std::string_view label = labels.label(id);
    if (taken - placed == ahead) place(coming[placed++ % ahead]);
    Coming& next = coming[taken++ % ahead];
    next.key = keyOf(label.data(), label.size());
    next.bucket = homeOf(labels, next.key, label.size());
    next.id = id;
    prefetch(next.bucket);
  }
  while (placed < taken) place(coming[placed++ % ahead]);
}

}  // namespace merge
