/*
 * Rebuilds one source's index, lengths first since order, holders and prefixes take them.
 */
#include "merge/rename/index/source_index.h"

namespace merge {

void SourceIndex::build(const LabelSet& labels, std::int64_t first) {
  lengths.build(labels);
  order.build(labels, lengths, first);
  byteClasses.build(labels);
  holders.build(labels, byteClasses, lengths, order);
  prefixes.build(labels, lengths);
  // While ready_ stays set, prepare returns at once and would keep the previous source's chains.
  chains.reset();
}

}  // namespace merge
