// The marks decided so far in one piece, as the sweep of point 4 needs
// them: a stretch that begins at `start` is taken by pair k unless a mark
// at a boundary after `start` has a pair of k or less.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/rename/mark_sink.h"

namespace merge {

class FiredMarks {
 public:
  void clear() { stack_.clear(); }

  // The mark with the earliest pair among those after `start`, or nullptr.
  // The marks kept have ever later pairs from left to right: a mark is left
  // out once a later one has an earlier or the same pair, since every
  // stretch that holds the first holds the second too.  So it is the first
  // mark after `start`.
  const PieceMark* firstAfter(std::size_t start) const {
    const auto inside = std::upper_bound(stack_.begin(), stack_.end(), start,
                                         [](std::size_t at, const PieceMark& mark) { return at < mark.at; });
    return inside == stack_.end() ? nullptr : &*inside;
  }

  // A mark of `pair` at boundary p, right of every mark kept.
  void fire(std::size_t p, std::uint32_t pair) {
    // Point 4: boundaries are decided from left to right.
    assert(stack_.empty() || stack_.back().at < p);
    while (!stack_.empty() && stack_.back().pair >= pair) stack_.pop_back();
    stack_.push_back({static_cast<std::uint32_t>(p), pair});
  }

 private:
  std::vector<PieceMark> stack_;
};

}  // namespace merge
