// Each label's prefix (its longest proper prefix that is a label and is
// followed in it by a non-word byte), kept so that where a sweep found
// that prefix at a place, the longer label there is compared only past it.
// Only labels of more than 16 bytes get one: a shorter label is compared
// whole in a few loads.
#pragma once

#include <cstdint>
#include <vector>

#include "merge/rename/index/label_lengths.h"
#include "merge/rename/labels/label_set.h"

namespace merge {

class PrefixLinks {
 public:
  void build(const LabelSet& labels, const LabelLengths& lengths);

  // True when `prefix` is reached from `label` along the links within a
  // few steps.  False tells nothing: the caller then compares every byte.
  bool beginsWith(std::uint32_t label, std::uint32_t prefix) const {
    if (prefix_.empty() || prefix == LabelSet::none) return false;
    for (int step = 0; step < 4 && label != LabelSet::none; ++step) {
      if (label == prefix) return true;
      label = prefix_[label];
    }
    return label == prefix;
  }

 private:
  std::vector<std::uint32_t> prefix_;  // empty when no label has a prefix
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
