// The holders of one source: the labels that hold the mark of one of its
// numbers ('R', the digits, then a non-word byte or the label's end, as
// markAt tells), by the pair whose number it is.  Only a holder can be
// completed by a mark just written (point 5), so a source without holders
// needs no completions at all.  Where there are holders, every label's
// pairs are kept too, ascending.
//
// A holder is kept for a pair only where it can be completed by a mark of
// that pair.  The mark is written during the pair's turn, and the holder's
// event comes at one of its own pairs not before that turn (point 5): so
// it has a pair from this one on, and is no longer than the label of the
// pair (point 3: a longer label's pairs all come first).  And the bytes it
// holds before the mark are read where the mark lies on the occurrence just
// renamed, whose bytes are that label: so they are the end of that label,
// known before the second pass.  A holder of a pair is therefore checked
// only for what follows the mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "merge/rename/index/byte_classes.h"
#include "merge/rename/index/label_lengths.h"
#include "merge/rename/index/table_order.h"
#include "merge/rename/labels/label_set.h"

namespace merge {

class Holders {
 public:
  struct Holder {
    std::uint32_t pair;  // whose number the mark is
    std::uint32_t label;
    std::uint32_t at;    // where the label's 'R' is
    // The holder ends with the mark: where the label of `pair` gets the
    // mark, the holder's bytes follow without a comparison.
    bool follows = false;
  };

  void build(const LabelSet& labels, const ByteClasses& bytes, const LabelLengths& lengths, const TableOrder& order);

  // Some label holds a mark: new names can complete labels.
  bool any() const { return !holders_.empty(); }
  // The labels that hold the mark of pair `pair`'s number and can be
  // completed by it (above), by where their mark lies in them, nearest the
  // start first.
  std::span<const Holder> of(std::uint32_t pair) const {
    if (holders_.empty()) return {};
    return {holders_.data() + start_[pair], start_[pair + 1] - start_[pair]};
  }
  // The label's pairs, ascending (kept only where any() is true).
  std::span<const std::uint32_t> pairsOf(std::uint32_t label) const {
    return {pairsOf_.data() + pairStart_[label], pairStart_[label + 1] - pairStart_[label]};
  }

 private:
  // start_ from holders_, which are by pair.
  void indexByPair(std::size_t pairs);

  std::vector<Holder> holders_;       // by pair, then at, then label
  std::vector<std::uint32_t> start_;  // by pair: where its holders begin in holders_, and one past the last
  std::vector<std::uint32_t> pairStart_, pairsOf_;
};

}  // namespace merge
