// Where the routes put the marks they decide for a piece, in the order
// they go into the text, and how they reach the writer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace merge {

// A mark decided for a piece: the place in the piece's text it goes
// before, and the pair whose number it is.  Places are 32-bit: the facade
// hands a route the piece's own text, and stops a piece too long for them.
struct PieceMark {
  std::uint32_t at;
  std::uint32_t pair;
};

// Where the paths put the marks they decide, in the order they go into the
// text.  Marks are handed on in batches, so that a piece with millions of
// marks holds few at a time; a source where marks may be completed holds a
// piece's marks back until the piece is done (Renamer::decideSweep).
class MarkSink {
 public:
  using Flush = void (*)(void* context, const std::vector<PieceMark>& marks);
  // `space` is work space, kept by the caller to spare allocations.
  MarkSink(void* context, Flush flush, std::vector<PieceMark>& space) : context_(context), flush_(flush), marks_(space) {
    marks_.clear();
  }

  void add(std::uint32_t at, std::uint32_t pair) {
    // Point 1: marks go in at boundaries, in the order of their places.
    assert(at >= lastAt_);
    lastAt_ = at;
    marks_.push_back({at, pair});
    if (!holding_ && marks_.size() >= batch) flush();
  }
  void flush() {
    if (marks_.empty()) return;
    flush_(context_, marks_);
    marks_.clear();
  }
  // While held, nothing is handed on, and the marks from a position on
  // may be taken back.
  void hold(bool holding) { holding_ = holding; }
  std::size_t position() const { return marks_.size(); }
  const std::vector<PieceMark>& held() const { return marks_; }
  void dropFrom(std::size_t position) {
    marks_.resize(position);
    lastAt_ = marks_.empty() ? 0 : marks_.back().at;
  }

 private:
  static constexpr std::size_t batch = 1024;
  void* context_;
  Flush flush_;
  bool holding_ = false;
  std::uint32_t lastAt_ = 0;
  std::vector<PieceMark>& marks_;
};

}  // namespace merge
