// The runs decided so far in one piece, as the sweep of point 4 needs
// them: a stretch that begins at `start` is taken by pair k unless a run
// at a boundary after `start` has a pair of k or less.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/rename/run_sink.h"

namespace merge {

class FiredRuns {
 public:
  void clear() { stack_.clear(); }

  // The run with the earliest pair among those after `start`, or nullptr.
  // The runs kept have ever later pairs from left to right: a run is left
  // out once a later one has an earlier or the same pair, since every
  // stretch that holds the first holds the second too.  So it is the first
  // run after `start`.
  const PieceRun* firstAfter(std::size_t start) const {
    const auto inside = std::upper_bound(stack_.begin(), stack_.end(), start,
                                         [](std::size_t at, const PieceRun& run) { return at < run.at; });
    return inside == stack_.end() ? nullptr : &*inside;
  }

  // A run of `pair` at boundary p, right of every run kept.
  void fire(std::size_t p, std::uint32_t pair) {
    // Point 4: boundaries are decided from left to right.
    assert(stack_.empty() || stack_.back().at < p);
    while (!stack_.empty() && stack_.back().pair >= pair) stack_.pop_back();
    stack_.push_back({static_cast<std::uint32_t>(p), pair});
  }

 private:
  std::vector<PieceRun> stack_;
};

}  // namespace merge
