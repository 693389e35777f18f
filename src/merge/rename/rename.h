// The renaming of one source's lines: the facade that owns the source's
// label set and index and only chooses, for each piece of a line, the
// route that decides it (routes/).  The rule and its words:
// rename_rule.h.
//
// The routes, by the shape of the piece:
//   usual piece         one 'L', in any source (routes/usual_piece.h);
//   one-boundary piece  several 'L's and no non-word byte, where no new
//                       name completes a label (routes/one_boundary_piece.h);
//   few-'L' piece       two to four 'L's (routes/few_l_piece.h);
//   many-'L' piece      more (routes/many_l_piece.h);
//   completing piece    where a mark the sweep wrote is held by a label
//                       (routes/completing_piece.h).
// And three shortcuts: a line that begins with the label it defines takes
// its mark without a look-up (routes/definition_hint.h); in a label set
// larger than the caches, a line's first piece is found and its look-up
// begun lines before it is rewritten (look_ahead.h); and a line whose one
// piece that can hold a label is a usual or a one-boundary piece, or a
// definition the hint serves, is decided and written without the general
// loop over its pieces (rewriteUsualLine).
#pragma once

#include <algorithm>
#include <array>
#include <stdexcept>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/inlining.h"
#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/look_ahead.h"
#include "merge/rename/next_l.h"
#include "merge/rename/rename_rule.h"
#include "merge/rename/routes/completing_piece.h"
#include "merge/rename/routes/definition_hint.h"
#include "merge/rename/routes/few_l_piece.h"
#include "merge/rename/routes/longest_labels.h"
#include "merge/rename/routes/many_l_piece.h"
#include "merge/rename/routes/one_boundary_piece.h"
#include "merge/rename/routes/usual_piece.h"
#include "merge/rename/mark_sink.h"

// Whether assertions are on: work done only to check one is left out
// where they are off.
#if defined(NDEBUG)
#define KNIT_ASSERTIONS_ON false
#else
#define KNIT_ASSERTIONS_ON true
#endif

namespace merge {

// A piece of more label bytes than the routes' 32-bit places reach, with
// several 'L's or a mark a label holds: the line cannot be renamed.
struct PieceTooLong : std::length_error {
  PieceTooLong() : std::length_error("piece too long") {}
};
inline constexpr std::size_t longestPiece = 0xfffffffeu;

// The route a piece takes.  `chosen` is the facade's own choice; the
// others force a route wherever it applies (a test switch: every route
// must give what the rule gives, on every piece it can decide):
//   usual        a piece of one 'L';
//   oneBoundary  a piece without a non-word byte, where no new name
//                completes a label;
//   fewL         a piece of at most FewLPiece::mostLs 'L's (a longer one
//                goes the many-'L' way), then the completing piece where
//                a mark it wrote is held;
//   manyL        any piece, then the completing piece likewise;
//   completing   any piece;
//   loop         the facade's own choice, hint and all, but every line
//                through the general loop, never the usual line's path
//                (rewriteUsualLine); it counts the pieces the loop meets.
// A piece the forced route does not apply to takes the chosen one, without
// the definition hint.
enum class Route : std::uint8_t { chosen, usual, oneBoundary, fewL, manyL, completing, loop };
inline constexpr std::size_t routeCount = 7;

class RenameTable {
 public:
  explicit RenameTable(std::uint64_t hashBase = LabelHash::randomBase()) : labels_(hashBase) {}
  RenameTable(RenameTable&&) = default;

  // The label pass records the source's definitions here.
  LabelSet& labels() { return labels_; }
  const LabelSet& labels() const { return labels_; }
  // Empties the table for the next source, keeping the blocks it holds.
  void clear() {
    labels_.clear();
    lookAhead_.clear();
  }
  // Numbers the labels from `first` (pair k gets first + k) and readies the
  // routes for the second pass.
  void number(std::int64_t first);
  const SourceIndex& index() const { return index_; }
  const DefinitionHint& hint() const { return hint_; }

  // Hands the rewritten `text` (a line, with or without its LF) to
  // emit(bytes) in pieces, in order.  No 'L' of the text comes before
  // `firstL`.  Throws PieceTooLong, before anything of the piece is
  // emitted, for a piece no route can hold.
  template <typename Emit>
  void rewrite(std::string_view text, Emit&& emit, std::size_t firstL = 0);

  // Readies the look-up of the line `text` (its first 'L' at firstL, or
  // npos), which is rewritten once LookAhead::depth more lines are readied,
  // so that its misses overlap with the work on the lines before it.  The lines readied
  // are rewritten in order, each before the bytes it lies in change.
  // Nothing that rewrite gives depends on it.
  void expect(std::string_view text, std::size_t firstL) {
    if (looksAhead_) lookAhead_.expect(labels_, index_, text, firstL);
  }
  // Whether expect readies anything: only where the label set is too large
  // for the caches, so that its look-ups miss, unless lookAhead says
  // otherwise.  Without it, lines need not be handed in ahead.
  bool looksAhead() const { return looksAhead_; }
  // The lines expect readied that rewrite has not yet taken.
  std::size_t readiedWaiting() const { return lookAhead_.waiting(); }
  enum class LookAheadUse : std::uint8_t { whereLarge, always, never };
  // A test switch: the look-ahead on every source, or on none.
  void lookAhead(LookAheadUse use) { lookAheadUse_ = use; }

  // Forces `route` wherever it applies (Route above).
  void force(Route route) { forced_ = route; }
  // The pieces each route decided while a route was forced, by Route (a
  // piece a sweep began and the completing piece decided again counts as
  // the completing piece's): what shows a test that the route it forces
  // is taken, and which route a piece that came out wrong took.
  const std::array<std::uint64_t, routeCount>& forcedPieces() const { return forcedPieces_; }

 private:
  // Decides the piece text[from .. to) that begins at an 'L' and holds
  // `ls` 'L's, on a route that hands its marks to `sink`.
  void decidePiece(std::string_view text, std::size_t from, std::size_t to, std::size_t ls, Route sweep,
                   MarkSink& sink);
  // The usual line's path: true where it wrote the line, false (and
  // nothing written) where the general loop must decide it.
  template <typename Emit>
  bool rewriteUsualLine(std::string_view text, Emit& emit, std::size_t firstL, const LookAhead::Line* readied);
  // The general loop: every piece of the line from firstL on, the first
  // taking `readied` if given.
  template <typename Emit>
  void rewriteFrom(std::string_view text, Emit& emit, std::size_t firstL, const LookAhead::Line* readied);
  // decidePiece, writing the bytes from `done` on up to its last mark and
  // the marks through emit; returns the new `done`.
  template <typename Emit>
  std::size_t decideWriting(std::string_view text, std::size_t from, std::size_t to, std::size_t done, Route sweep,
                            Emit& emit);

  static bool wordsOnly(std::string_view bytes) {
    for (char c : bytes)
      if (!wordChars[static_cast<unsigned char>(c)]) return false;
    return true;
  }

  LabelSet labels_;
  SourceIndex index_;
  LookAhead lookAhead_;
  LookAheadUse lookAheadUse_ = LookAheadUse::whereLarge;
  bool looksAhead_ = false;
  DefinitionHint hint_;
  UsualPiece usual_;
  OneBoundaryPiece oneBoundary_;
  FewLPiece fewL_;
  LongestLabels longest_;
  ManyLPiece manyL_;
  CompletingPiece completing_;
  std::vector<PieceMark> marks_;  // the sink's work space
  Route forced_ = Route::chosen;
  Route decided_ = Route::chosen;  // the route that decided the last piece decidePiece took
  std::array<std::uint64_t, routeCount> forcedPieces_{};
};

// How rewrite hands out its text.  Every emit takes emit(bytes).  One that
// can put bytes in place also takes emit.withRoom(bytes, more), which
// writes the bytes and gives the place after them where `more` bytes fit
// (or nullptr, having written nothing), and emit.placed(end), which takes
// what was put there: then a mark goes in place from the source's marks,
// with one look at the room.  And one that takes emit.finish(rest) is
// handed the line's last bytes so, once a line, rest perhaps empty.
template <typename Emit>
KNIT_ALWAYS_INLINE inline void emitMarked(Emit& emit, std::string_view before, std::int64_t number,
                                          const MarkTable& marks) {
  if constexpr (requires { emit.withRoom(before, MarkText::longest); }) {
    if (char* at = emit.withRoom(before, MarkText::longest)) {
      emit.placed(marks.put(at, number));
      return;
    }
  }
  MarkText mark;
  emit(before);
  emit(mark.of(number));
}
template <typename Emit>
void emitRest(Emit& emit, std::string_view rest) {
  if constexpr (requires { emit.finish(rest); }) {
    emit.finish(rest);
  } else if (!rest.empty()) {
    emit(rest);
  }
}

template <typename Emit>
std::size_t RenameTable::decideWriting(std::string_view text, std::size_t from, std::size_t to, std::size_t done,
                                       Route sweep, Emit& emit) {
  // The route is handed the piece's own text (and the byte after it, which
  // tells whether its end is a boundary), so that its places fit in 32
  // bits whatever the line's length.
  const std::size_t base = from;
  const std::string_view own = text.substr(from, std::min(text.size(), to + 1) - from);
  if (own.size() > longestPiece) throw PieceTooLong();
  // The sink hands its marks on in batches, each written with the bytes
  // before it; all of them are out when the piece is decided.
  struct Out {
    std::string_view text;
    Emit& emit;
    const TableOrder& order;
    const MarkTable& marks;
    std::size_t base;
    std::size_t done;  // text[done ..] is not yet emitted
  } out{text, emit, index_.order, index_.marks, base, done};
  MarkSink sink(&out, [](void* context, const std::vector<PieceMark>& marks) {
    Out& o = *static_cast<Out*>(context);
    for (const PieceMark& decided : marks) {
      const std::size_t at = o.base + decided.at;
      emitMarked(o.emit, o.text.substr(o.done, at - o.done), o.order.numberOf(decided.pair), o.marks);
      o.done = at;
    }
  }, marks_);
  const char* bytes = own.data();
  const std::size_t length = to - from;
  decidePiece(own, 0, length, 1 + static_cast<std::size_t>(std::count(bytes + 1, bytes + length, 'L')), sweep, sink);
  sink.flush();
  return out.done;
}

template <typename Emit>
KNIT_ALWAYS_INLINE inline void RenameTable::rewrite(std::string_view text, Emit&& emit, std::size_t firstL) {
  if (labels_.size() == 0) {
    emitRest(emit, text);
    return;
  }
  // The first piece, where the line was readied: found, and its look-up
  // begun, already.
  const LookAhead::Line* readied = looksAhead_ ? lookAhead_.take(text.data(), firstL) : nullptr;
  if (forced_ == Route::chosen && rewriteUsualLine(text, emit, firstL, readied)) return;
  rewriteFrom(text, emit, firstL, readied);
}

template <typename Emit>
KNIT_ALWAYS_INLINE inline bool RenameTable::rewriteUsualLine(std::string_view text, Emit& emit, std::size_t firstL,
                                                             const LookAhead::Line* readied) {
  // The usual line: one piece that can hold a label, and no 'L' after it.
  // Its piece is a definition's label that the hint knows (without a
  // boundary inside that can end a label, and with one 'L' where it holds
  // a non-word byte or marks can complete labels); or, on a line that does
  // not begin with it, a piece of one 'L' with no boundary before its end
  // that can end a label, or a one-boundary piece (several 'L's, no
  // non-word byte, where no mark completes a label).  The general loop
  // would decide that piece as below (by the hint or its look-up,
  // UsualPiece::plainPair or the one-boundary piece) and find nothing more,
  // so it is decided here and written in two steps, before and after its
  // mark.  Any other line is left to the loop, with nothing written and
  // the hint unmoved.
  const char* bytes = text.data();
  const std::size_t size = text.size();
  // A caller that did not look for the first 'L' says 0.
  if (firstL == 0 && (size == 0 || bytes[0] != 'L')) {
    firstL = nextL(bytes, 0, size);
    if (firstL == size) {
      emitRest(emit, text);
      return true;
    }
  }
  std::uint8_t seen = 0;
  std::size_t to = 0;
  if (firstL == 0) {
    to = index_.bytes.pieceEnd(bytes, 0, size, seen);
    const bool inner = (seen & ByteClasses::classOtherInLabels) != 0;
    const bool several = (seen & ByteClasses::classL) != 0;
    // The piece's end takes the mark of the label defined, and nothing
    // before it takes one, where the piece holds no boundary (with several
    // 'L's, where no mark completes a label), or holds one 'L' and no
    // boundary inside that can end a label (UsualPiece::plainPair).
    std::uint32_t defined = LabelSet::none;
    if ((several && (inner || index_.holders.any())) || (inner && UsualPiece::innerMayEndLabel(index_, text, 0, to)) ||
        nextL(bytes, to, size) != size || !hint_.definesNext(labels_, text, defined))
      return false;
    // The label is the piece: its bytes are held, and the ':' after it
    // ends the piece.  A piece that went on over a ':' that labels hold
    // would have a boundary there that ends the label defined, which
    // innerMayEndLabel does not pass.
    assert(to == labels_.length(defined));
    emitMarked(emit, text.substr(0, to), index_.order.numberOf(index_.order.firstPair(defined)), index_.marks);
    emitRest(emit, text.substr(to));
    return true;
  }
  if (readied != nullptr && !KNIT_ASSERTIONS_ON) {
    to = readied->to;
    seen = readied->seen;
  } else {
    to = index_.bytes.pieceEnd(bytes, firstL, size, seen);
    assert(readied == nullptr || (readied->from == firstL && readied->to == to && readied->seen == seen));
  }
  const bool inner = (seen & ByteClasses::classOtherInLabels) != 0;
  std::uint32_t pair = LabelSet::none;
  if ((seen & ByteClasses::classL) != 0) {
    // Several 'L's: the one-boundary piece, where it applies.
    if (inner || index_.holders.any() || nextL(bytes, to, size) != size) return false;
    auto markAtEnd = [&](std::size_t p, std::uint32_t found) {
      assert(p == to);
      (void)p;
      pair = found;
    };
    const bool keyed = readied != nullptr && readied->keyed;
    const BegunLookUp begun = keyed ? readied->begun() : BegunLookUp{};
    oneBoundary_.decide(labels_, index_, text, firstL, to, markAtEnd, keyed ? &begun : nullptr);
  } else {
    if (inner && UsualPiece::innerMayEndLabel(index_, text, firstL, to)) return false;
    if (nextL(bytes, to, size) != size) return false;
    pair = readied != nullptr && readied->keyed
               ? UsualPiece::plainPair(labels_, index_, text, firstL, to, readied->begun())
               : UsualPiece::plainPair(labels_, index_, text, firstL, to);
  }
  if (pair == LabelSet::none) {
    emitRest(emit, text);
  } else {
    emitMarked(emit, text.substr(0, to), index_.order.numberOf(pair), index_.marks);
    emitRest(emit, text.substr(to));
  }
  return true;
}

template <typename Emit>
KNIT_NEVER_INLINE void RenameTable::rewriteFrom(std::string_view text, Emit& emit, std::size_t firstL,
                                                const LookAhead::Line* readied) {
  // The text goes out as the marks are decided: the bytes up to each mark,
  // then the mark.
  std::size_t done = 0;  // text[done ..] is not yet emitted
  auto writeMark = [&](std::size_t p, std::uint32_t pair) KNIT_ALWAYS_INLINE {
    emitMarked(emit, std::string_view(text.data() + done, p - done), index_.order.numberOf(pair), index_.marks);
    done = p;
  };
  // Point 1: a stretch that is a label holds only bytes that labels hold,
  // and the marks in it; so no stretch spans a byte that no label holds,
  // and the text falls into pieces of label bytes, each decided on its
  // own.  Only a piece that holds an 'L' can hold a label.
  const char* bytes = text.data();
  const std::size_t size = text.size();
  const bool completable = index_.holders.any();
  for (std::size_t at = firstL; at < size;) {
    // The first 'L' is mostly where the caller found it.
    const std::size_t from = bytes[at] == 'L' ? at : nextL(bytes, at, size);
    if (from == size) break;
    // One pass over the piece finds its end and tells whether it holds
    // another 'L' or a non-word byte, a boundary inside it.
    std::size_t to = from + 1;
    std::uint8_t seen = 0;
    const LookAhead::Line* line = readied;
    readied = nullptr;
    if (line == nullptr || KNIT_ASSERTIONS_ON) to = index_.bytes.pieceEnd(bytes, from, size, seen);
    if (line != nullptr) {
      // The look-ahead found the same piece (checked where assertions are on).
      assert(line->from == from && (to == line->to && seen == line->seen));
      to = line->to;
      seen = line->seen;
    }
    at = to;
    const bool inner = (seen & ByteClasses::classOtherInLabels) != 0;
    const bool several = (seen & ByteClasses::classL) != 0;
    if (forced_ == Route::loop) [[unlikely]] {
      ++forcedPieces_[static_cast<std::size_t>(Route::loop)];
    } else if (forced_ != Route::chosen) [[unlikely]] {
      // The forced route where it applies, and the chosen one, without the
      // hint, where it does not.
      Route route = forced_;
      if ((route == Route::usual && several) || (route == Route::oneBoundary && (inner || completable)))
        route = !several ? Route::usual : !inner && !completable ? Route::oneBoundary : Route::chosen;
      if (route == Route::usual) {
        usual_.decide(labels_, index_, text, from, to, inner, writeMark);
      } else if (route == Route::oneBoundary) {
        oneBoundary_.decide(labels_, index_, text, from, to, writeMark);
      } else {
        done = decideWriting(text, from, to, done, route, emit);
        route = decided_;
      }
      ++forcedPieces_[static_cast<std::size_t>(route)];
      continue;
    }
    // A piece whose end is its only boundary takes the mark of the longest
    // label that ends there, which is the whole piece where it is a label:
    // so where the line defines the label its piece is, no look-up is
    // needed.  Where the piece goes on past the label (a label holds the
    // colon), a piece of one 'L' still knows its first boundary's label,
    // if the label holds no non-word byte.
    std::uint32_t defined = LabelSet::none;
    if (from == 0 && hint_.definesNext(labels_, text, defined)) {
      const std::size_t length = labels_.length(defined);
      if (!inner && to == length && (!several || !completable)) {
        writeMark(to, index_.order.firstPair(defined));
        continue;
      }
      if (!several && inner && to > length && wordsOnly(text.substr(0, length))) {
        usual_.decide(labels_, index_, text, from, to, inner, writeMark, defined);
        continue;
      }
    }
    if (!several && (!inner || !UsualPiece::innerMayEndLabel(index_, text, from, to))) {
      const std::uint32_t pair = line != nullptr && line->keyed
                                     ? UsualPiece::plainPair(labels_, index_, text, from, to, line->begun())
                                     : UsualPiece::plainPair(labels_, index_, text, from, to);
      if (pair != LabelSet::none) writeMark(to, pair);
    } else if (!several) {
      usual_.decide(labels_, index_, text, from, to, inner, writeMark);
    } else if (!inner && !completable) {
      const bool keyed = line != nullptr && line->keyed;
      const BegunLookUp begun = keyed ? line->begun() : BegunLookUp{};
      oneBoundary_.decide(labels_, index_, text, from, to, writeMark, keyed ? &begun : nullptr);
    } else {
      done = decideWriting(text, from, to, done, Route::chosen, emit);
    }
  }
  emitRest(emit, std::string_view(text.data() + done, size - done));
}

}  // namespace merge
