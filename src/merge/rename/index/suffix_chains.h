// Each label's suffix (its longest proper suffix that is a label) and the
// chains the suffixes make, with jump pointers (skew-binary: a node's jump
// skips 2^k - 1 links), so that the longest label of a chain within a
// length is found in O(log) steps.  Made only when a piece first needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/rename/index/label_lengths.h"
#include "merge/rename/labels/label_set.h"

namespace merge {

class SuffixChains {
 public:
  // Forgets the chains of the source before.
  void reset() {
    ready_ = false;
    suffix_.clear();
    depth_.clear();
    jump_.clear();
  }
  bool ready() const { return ready_; }
  void prepare(const LabelSet& labels, const LabelLengths& lengths);

  // The longest label of the chain from `label` (itself, its suffix, the
  // suffix's suffix, ...) of at most `length` bytes, or none.
  std::uint32_t longestAtMost(std::uint32_t label, std::size_t length, const LabelSet& labels) const;

 private:
  bool ready_ = false;
  std::vector<std::uint32_t> suffix_, depth_, jump_;
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
