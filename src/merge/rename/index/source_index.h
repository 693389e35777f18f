// What the renaming derives from one source's label set between the two
// passes, each part in a room of its own, made in the order they need one
// another.  The routes read it; only the chains are made later, when a
// piece first needs them.
#pragma once

#include <cstdint>
#include <vector>

#include "merge/rename/index/byte_classes.h"
#include "merge/rename/index/holders.h"
#include "merge/rename/index/label_lengths.h"
#include "merge/rename/index/prefix_links.h"
#include "merge/rename/index/suffix_chains.h"
#include "merge/rename/index/table_order.h"
#include "merge/rename/labels/label_set.h"

namespace merge {

struct SourceIndex {
  LabelLengths lengths;
  TableOrder order;
  ByteClasses byteClasses;
  PrefixLinks prefixes;
  SuffixChains chains;
  Holders holders;

  // Numbers the labels from `first` and makes every part but the chains.
  void build(const LabelSet& labels, std::int64_t first);
  // The chains, made once for the source.
  void prepareChains(const LabelSet& labels) { chains.prepare(labels, lengths); }
};

}  // namespace merge
