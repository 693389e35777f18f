// Where the routes put the runs they decide for a piece, in the order
// they go into the text, and how they reach the writer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace merge {

// A run decided for a piece: the place in the piece's text it goes
// before, and the pair whose number it is.  Places are 32-bit: the facade
// hands a route the piece's own text, and stops a piece too long for them.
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

}  // namespace merge
