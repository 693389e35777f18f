// The holders of one source: the labels that hold the run of one of its
// numbers ('R', the digits, then a non-word byte or the label's end, as
// runAt tells), by the pair whose number it is.  Only a holder can be
// completed by a run just written (point 5), so a source without holders
// needs no completions at all.  Where there are holders, every label's
// pairs are kept too, ascending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "merge/rename/index/byte_classes.h"
#include "merge/rename/index/table_order.h"
#include "merge/rename/labels/label_set.h"

namespace merge {

class Holders {
 public:
  struct Holder {
    std::uint32_t pair;  // whose number the run is
    std::uint32_t label;
    std::uint32_t at;    // where the label's 'R' is
    // The holder ends with the run, and what comes before the run is the
    // end of the label of `pair`: where that label's occurrence gets the
    // run, the holder's bytes follow without a comparison.
    bool follows = false;
  };

  void build(const LabelSet& labels, const ByteClasses& bytes, const TableOrder& order,
             const std::vector<std::uint32_t>& pairOfDefinition);

  // Some label holds a run: new names can complete labels.
  bool any() const { return !holders_.empty(); }
  // The labels that hold the run of pair `pair`'s number.
  std::span<const Holder> of(std::uint32_t pair) const {
    if (holders_.empty()) return {};
    return {holders_.data() + start_[pair], start_[pair + 1] - start_[pair]};
  }
  // The label's pairs, ascending (kept only where any() is true).
  std::span<const std::uint32_t> pairsOf(std::uint32_t label) const {
    return {pairsOf_.data() + pairStart_[label], pairStart_[label + 1] - pairStart_[label]};
  }

 private:
  std::vector<Holder> holders_;       // by pair, then label
  std::vector<std::uint32_t> start_;  // by pair: where its holders begin in holders_, and one past the last
  std::vector<std::uint32_t> pairStart_, pairsOf_;
};

}  // namespace merge
