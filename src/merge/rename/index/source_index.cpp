#include "merge/rename/index/source_index.h"

namespace merge {

void SourceIndex::build(const LabelSet& labels, std::int64_t first) {
  lengths.build(labels);
  // Each definition's pair, needed only while the holders are made.
  std::vector<std::uint32_t> pairOfDefinition;
  order.build(labels, lengths, first, pairOfDefinition);
  marks.build(first, order.pairCount());
  bytes.build(labels);
  holders.build(labels, bytes, order, pairOfDefinition);
  prefixes.build(labels, lengths);
  chains.reset();
}

}  // namespace merge
