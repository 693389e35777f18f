// A completing piece: a piece in a source where a new name can complete a
// label (some label holds the mark of one of the source's numbers), once
// the sweep of point 4 has written such a mark in it.  Point 5: the sweep
// becomes a queue of events, each a stretch whose bytes are a label, taken
// in (pair, boundary) order; after each mark written, only the labels that
// hold that mark are looked for around it, each at the one place where its
// mark would lie on the new one.
//
// Memory: 32 bytes a boundary of the piece for the piles and the times
// they were written, a bit a byte to count boundaries, and per mark written
// its event (held twice while the queue moves it), its place and its link:
// about 60 bytes.
//
// Cost.  The first scan costs what LongestLabels costs, at most
// LongestLabels::longLengths + 1 look-ups a boundary, and makes of a
// boundary's long chain one event at a time, the next one only when the one
// before was shut out by a mark it passes.  An event costs O(1) to queue
// (EventQueue: amortised, at most 64 moves) and O(log b) to check
// (MaxTree).  Each mark written costs O(log b) in the piles, and then its
// holders: the index keeps for a pair only the holders that a mark of it can
// complete (Holders), each no longer than the label renamed (point 3) and
// holding before the mark the end of that label (points 2 and 5).  So a
// holder's start is found by one walk back from the mark over the
// occurrence, shared by all of the mark's holders and never longer than the
// label renamed; a holder that ends with the mark needs nothing more; any
// other is compared with the text after the mark, copied once for the mark
// as far as its holders reach, again at most the label's length.
//
// Proven: O(P + b log b) and O(1) a mark, where each mark has O(1) holders
// that begin a bounded way before it and end with it or a bounded way
// after it, as on every family of the benchmark.  Not proven: a bound on
// how many holders a mark has, on how far before and after it they reach
// (each only up to the label renamed: a source whose marks each have many
// holders almost as long as their labels costs that length, a holder, a
// mark), and on how often one boundary's chain is shut out and scheduled
// again (once per mark it passes, at most the chain's length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/routes/event_queue.h"
#include "merge/rename/routes/longest_labels.h"
#include "merge/rename/routes/max_tree.h"
#include "merge/rename/mark_sink.h"

namespace merge {

class CompletingPiece {
 public:
  // Decides the piece text[from .. to), which begins at an 'L', handing
  // its marks to `marks` in the order they go into the text (by place, and
  // at one place in the order written).
  // The first scan takes the longest labels from `longest`.
  void decide(const LabelSet& labels, SourceIndex& index, LongestLabels& longest, std::string_view text,
              std::size_t from, std::size_t to, MarkSink& marks);

 private:
  static constexpr std::uint32_t noMark = 0xffffffffu;
  // A stretch whose bytes are a label, waiting for the turn of `pair`.
  struct Event {
    std::uint32_t pair;
    std::uint32_t at;    // the boundary it ends at
    std::uint32_t from;  // where it begins
    std::uint32_t seen;  // marks written before it was found
    std::uint32_t label;
    // Found by the first scan: the labels of its chain end at `at` too,
    // waiting for it.
    bool chained;
    // Taken in (pair, boundary) order.
    std::uint64_t key() const { return static_cast<std::uint64_t>(pair) << 32 | at; }
  };
  // The marks at one boundary, bottom to top (linked by next_).
  struct Pile {
    std::uint32_t bottom = noMark;  // the mark written first
    std::uint32_t top = noMark;     // the mark written last
    std::uint32_t bytes = 0;  // of all its marks
  };

  EventQueue<Event> events_;
  std::vector<PieceMark> written_;
  std::vector<std::uint32_t> next_;
  // The piece's boundaries in order, and the pile of each (most empty):
  // flat arrays, a few words a boundary, walked in order where a stretch's
  // or a window's piles are wanted.
  std::vector<std::uint32_t> boundaries_;
  std::vector<Pile> piles_;
  // When the top mark of each pile was written (0: never).
  MaxTree writeTimes_;
  // The first boundary after x, as a place in boundaries_: the number of
  // boundaries up to x, counted from a bit a byte and the count before each
  // word of them, two reads where a search over millions of boundaries
  // would miss the caches at each step.
  std::size_t firstBoundaryAfter(std::size_t x) const {
    const std::size_t word = x / 64;
    const std::uint64_t upToX = boundaryBits_[word] & (~std::uint64_t{0} >> (63 - x % 64));
    return boundariesBefore_[word] + ones(upToX);
  }
  // std::popcount is a library call where the build does not assume the
  // processor's instruction: the bits counted in a few steps instead.
  static std::size_t ones(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<std::size_t>((bits * 0x0101010101010101ull) >> 56);
  }
  void countBoundaries(std::size_t to);
  std::vector<std::uint64_t> boundaryBits_;
  std::vector<std::uint32_t> boundariesBefore_;
  // The text after a new mark as it reads now, and where the boundaries
  // with piles in it land: the top of each pile, and the boundary.
  std::string nearby_;
  std::vector<std::uint32_t> endsAt_, endOrigin_;
};

}  // namespace merge
