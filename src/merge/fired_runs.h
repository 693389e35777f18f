// The runs decided so far in one piece, as the sweep of point 4 needs
// them: a stretch that begins at `start` is taken by pair k unless a run
// at a boundary after `start` has a pair of k or less.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace merge {

// A run decided for a piece: the place in the text it goes before, and
// the pair whose number it is.
struct PieceRun {
  std::uint32_t at;
  std::uint32_t pair;
};

// Where the paths put the runs they decide, in the order they go into the
// text.  Runs are handed on in batches, so that a piece with millions of
// runs holds few at a time; a source where runs may be completed holds a
// piece's runs back until the piece is done (RenameTable::decidePiece).
class RunSink {
 public:
  using Flush = void (*)(void* context, const std::vector<PieceRun>& runs);
  // `space` is work space, kept by the caller to spare allocations.
  RunSink(void* context, Flush flush, std::vector<PieceRun>& space) : context_(context), flush_(flush), runs_(space) {
    runs_.clear();
  }

  void add(std::uint32_t at, std::uint32_t pair) {
    // Point 1: runs go in at boundaries, in the order of their places.
    assert(at >= lastAt_);
    lastAt_ = at;
    runs_.push_back({at, pair});
    if (!holding_ && runs_.size() >= batch) flush();
  }
  void flush() {
    if (runs_.empty()) return;
    flush_(context_, runs_);
    runs_.clear();
  }
  // While held, nothing is handed on, and the runs since `mark` may be
  // taken back.
  void hold(bool holding) { holding_ = holding; }
  std::size_t mark() const { return runs_.size(); }
  const std::vector<PieceRun>& held() const { return runs_; }
  void dropFrom(std::size_t mark) {
    runs_.resize(mark);
    lastAt_ = runs_.empty() ? 0 : runs_.back().at;
  }

 private:
  static constexpr std::size_t batch = 1024;
  void* context_;
  Flush flush_;
  bool holding_ = false;
  std::uint32_t lastAt_ = 0;
  std::vector<PieceRun>& runs_;
};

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
