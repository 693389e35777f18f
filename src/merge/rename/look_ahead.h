// The look-ups of the lines to come, readied while the lines before them are
// rewritten.  In a label set larger than the caches, a line's look-up waits
// on three misses one after another (the slot, the label's start, its
// bytes), and the work on one line is too long for the processor to reach
// the next line's misses by itself.  So the driver hands each line here
// `depth` lines before it is rewritten, and a look-up moves one step on
// every `spacing` lines: the slot asked for; then, the slot come, its
// label's start and first pair; then its bytes.  A line without an 'L' has nothing
// to ready; it only moves the others on.  The line's first piece, found
// here, is not looked for again.
//
// What is kept is only a guess checked where it is used: the first label
// with the piece's tag among the few slots from its home on (LabelSet::near,
// as the slots a label set probes linearly hold many labels a slot or two
// past their home), which the rewrite takes only after comparing its length
// and its bytes.  The labels are distinct, so a label with the piece's
// bytes is the one the set's own look-up would find.  A line is known by
// where its bytes lie and where its first 'L' is, so the driver rewrites
// every line it readied, in order, before its buffer is filled again
// (take() forgets every readied line when asked for one out of turn).
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/routes/find_label.h"
#include "merge/rename/routes/usual_piece.h"

namespace merge {

class LookAhead {
 public:
  // Readied lines between two steps of a look-up, and those the driver
  // readies between a line's readying and its rewriting: `spacing` a miss.
  // On 320,000 labels a source, two lines a miss measured 0.89 x the time
  // of one line; 0.94 x on 80,000.  (Counted in readied lines, as now, three
  // and four took as long as two, in two runs each at 320,000.)
  static constexpr std::size_t spacing = 2;
  static constexpr std::size_t depth = 3 * spacing;

  struct Line {
    const char* text = nullptr;        // where the line's bytes lie
    std::size_t from = 0;              // its first 'L'
    std::size_t to = 0;                // the end of its first piece
    std::uint8_t seen = 0;             // the byte classes of the piece after its 'L'
    bool keyed = false;                // the piece is short enough to be keyed here
    std::uint64_t placed = 0;          // its placed key (LabelSet::placed)
    std::size_t slot = 0;              // its home slot
    std::uint32_t guess = LabelSet::none;  // the label near that slot with the piece's tag
    std::uint8_t steps = 0;            // the steps taken since readied

    BegunLookUp begun() const { return {placed, guess}; }
  };

  // The bytes a look-up may touch (LabelSet::lookUpBytes) from which the
  // look-ahead pays.  Below, the set stays in the caches and readying its
  // look-ups is work for nothing: on sources that name a label on every
  // line, 1.16 x slower at 20,000 labels a source (about 0.5 MiB), 0.74 x
  // (faster) at 80,000 (about 2 MiB).
  static constexpr std::size_t worthFrom = std::size_t{1} << 20;

  // Longest piece keyed here: one that the usual piece keys in the text.
  static constexpr std::size_t longestKeyed = 32;

  // Forgets every readied line.
  void clear() { made_ = used_ = 0; }
  // The lines readied and not yet taken.
  std::size_t waiting() const { return made_ - used_; }

  // Readies the line `text` whose first 'L' is at firstL (npos: none, and
  // nothing to ready; 0: not readied, see below), and moves the look-ups
  // readied before it one step on.
  void expect(const LabelSet& labels, const SourceIndex& index, std::string_view text, std::size_t firstL) {
    // The lines readied `spacing` and 2 `spacing` lines ago, if not taken,
    // are one and two steps on.
    if (made_ >= used_ + spacing) {
      Line& one = lines_[(made_ - spacing) % ring];
      if (one.keyed && one.steps == 0) {
        one.steps = 1;
        one.guess = labels.taggedNear(one.slot, one.placed);
        if (one.guess != LabelSet::none) {
          askFor(labels.startPlace(one.guess));
          askFor(index.order.firstPairPlace(one.guess));
        }
      }
      if (made_ >= used_ + 2 * spacing) {
        Line& two = lines_[(made_ - 2 * spacing) % ring];
        if (two.guess != LabelSet::none && two.steps == 1) {
          two.steps = 2;
          askFor(labels.bytesPlace(two.guess));
        }
      }
    }
    // A line that begins with its 'L' is mostly a definition, which the
    // definition hint serves without a look-up: nothing to ready.
    if (firstL == 0 || firstL >= text.size() || !labels.hasSlots()) return;
    assert(made_ - used_ < ring);
    Line& line = lines_[made_++ % ring];
    line.text = text.data();
    line.from = firstL;
    line.keyed = false;
    line.guess = LabelSet::none;
    line.steps = 0;
    std::uint8_t seen = 0;
    const std::size_t to = index.bytes.pieceEnd(text.data(), firstL, text.size(), seen);
    line.to = to;
    line.seen = seen;
    if (to - firstL <= longestKeyed) {
      line.keyed = true;
      line.placed = labels.placed(UsualPiece::keyOf(labels, text, firstL, to), to - firstL);
      line.slot = labels.homeSlot(line.placed);
      askFor(labels.slotPlace(line.slot));
    }
  }

  // The readied line for `text` with its first 'L' at firstL when it is the
  // next one readied and not yet taken, or null (always for a line that
  // begins with its 'L', which expect does not ready).
  const Line* take(const char* text, std::size_t firstL) {
    if (used_ == made_ || firstL == 0) return nullptr;
    const Line& line = lines_[used_ % ring];
    if (line.text != text || line.from != firstL) {
      clear();
      return nullptr;
    }
    ++used_;
    return &line;
  }

 private:
  static constexpr std::size_t ring = std::bit_ceil(depth + 1);

  static void askFor(const void* place) {
#if defined(__GNUC__)
    __builtin_prefetch(place);
#else
    (void)place;
#endif
  }

  std::array<Line, ring> lines_{};
  std::size_t made_ = 0;  // lines readied
  std::size_t used_ = 0;  // lines taken
};

}  // namespace merge
