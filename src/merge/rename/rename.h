// The renaming of one source's lines: the Renamer owns the source's label
// set and what is derived from it, and one function, routeOf, chooses the
// route that decides each piece of a line.  The rule and its words:
// rename_rule.h.
//
// The routes, by the shape of the piece (each callable on its own through
// Renamer::force, so that the tests run every route on every case):
//   short label  one 'L', at most 12 bytes, ending at a boundary, with no
//                boundary inside where a label may end: one look-up in
//                the short labels' slots (short_labels.h);
//   one 'L'      any piece of one 'L': one look-up a boundary that may
//                end a label (routes/one_l_piece.h);
//   one boundary several 'L's and no non-word byte, where no new name
//                completes a label: one look-up an 'L' at most
//                (routes/one_boundary_piece.h);
//   few 'L's     at most FewLPiece::mostLs 'L's: at most a look-up an 'L'
//                a boundary (routes/few_l_piece.h), then the completing
//                piece where a mark it wrote is held by a label;
//   many 'L's    any piece, in one sweep (routes/many_l_piece.h), then the
//                completing piece where a mark it wrote is held by a label;
//   completing   any piece (routes/completing_piece.h).
// And a line that begins with the label it defines takes its mark from the
// definitions' order, without a look-up (routes/definition_hint.h).
//
// The second pass hands a buffer's lines in twice: ready() finds a line's
// short piece (or its last piece of several 'L's) and its slot's bucket,
// or a longer piece of one 'L' and its key, and once the buffer's lines
// are all readied, rewrite() writes each, what the lines a few lines on
// will read asked for first (lookAhead), so that the misses overlap.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/mark_sink.h"
#include "merge/rename/rename_rule.h"
#include "merge/rename/routes/completing_piece.h"
#include "merge/rename/routes/definition_hint.h"
#include "merge/rename/routes/few_l_piece.h"
#include "merge/rename/routes/longest_labels.h"
#include "merge/rename/routes/many_l_piece.h"
#include "merge/rename/routes/one_boundary_piece.h"
#include "merge/rename/routes/one_l_piece.h"
#include "merge/rename/short_labels.h"

namespace merge {

// A piece of more label bytes than the routes' 32-bit places reach, with
// several 'L's or a mark a label holds: the line cannot be renamed.
struct PieceTooLong : std::length_error {
  PieceTooLong() : std::length_error("piece too long") {}
};
inline constexpr std::size_t longestPiece = 0xfffffffeu;

// The route a piece takes: `chosen` is routeOf's own choice; the others
// force a route wherever it applies, and a piece it does not apply to takes
// the chosen one, without the definitions' order (a test switch: every
// route must give what the rule gives, on every piece it can decide).
enum class Route : std::uint8_t { chosen, shortLabel, oneL, oneBoundary, fewL, manyL, completing };
inline constexpr std::size_t routeCount = 7;

// A line of the second pass between ready() and rewrite(): its text, and
// what ready() found of its short piece.  Small, as every line of a
// buffer is held in one until the buffer is drained.
struct ReadyLine {
  std::string_view text;
  std::size_t firstL = std::string_view::npos;  // its first 'L', or npos
  // Where the line's one 'L' begins a short piece that ends at a boundary,
  // the piece's length (else 0) and its home bucket.
  std::uint32_t bucket = 0;
  std::uint8_t shortLength = 0;
  bool oneL = false;   // whether the line holds one 'L' and no more
  bool whole = false;  // whether that piece holds several 'L's (readyWhole)
  bool ended = false;  // whether a line end followed it
  bool plain = false;  // whether `text` is whole lines with their ends, and no 'L'
  // Where the line's one 'L' begins a longer piece whose end is its only
  // boundary that may end a label (readyLong): its length and placed key,
  // and the label guessed for it (LabelSet::guess) by the look-ahead
  // (Renamer::lookAhead).
  bool longPiece = false;
  std::uint32_t longLength = 0;
  std::uint32_t guess = LabelSet::none;
  std::uint64_t placed = 0;
};

class Renamer {
 public:
  explicit Renamer(std::uint64_t hashBase = LabelHash::randomBase()) : labels_(hashBase) {}
  Renamer(Renamer&&) = default;

  // The label pass records the source's definitions here.
  LabelSet& labels() { return labels_; }
  const LabelSet& labels() const { return labels_; }
  // Empties the renamer for the next source.  What a large source held is
  // given back, so that the next source's lines have that memory; a
  // smaller one's blocks are kept, so that a run of sources takes them
  // once.
  static constexpr std::size_t keptLabels = std::size_t{1} << 18;
  void clear() {
    if (labels_.size() <= keptLabels) {
      labels_.clear();
      return;
    }
    labels_.release();
    index_ = SourceIndex{};
    shortLabels_ = ShortLabels{};
    oneL_ = OneLPiece{};
    oneBoundary_ = OneBoundaryPiece{};
    fewL_ = FewLPiece{};
    longest_ = LongestLabels{};
    manyL_ = ManyLPiece{};
    completing_ = CompletingPiece{};
    std::vector<PieceMark>().swap(marks_);
  }
  // Between the passes: numbers the labels from `first` (pair k gets
  // first + k) and derives what the routes read.
  void prepareSecondPass(std::int64_t first);
  const SourceIndex& index() const { return index_; }
  const DefinitionHint& hint() const { return hint_; }

  // Hands the rewritten `text` (a line, with or without its LF) to
  // emit(bytes) in pieces, in order.  No 'L' of the text comes before
  // `firstL`.  Throws PieceTooLong, before anything of the piece is
  // emitted, for a piece no route can hold.
  template <typename Emit>
  void rewrite(std::string_view text, Emit&& emit, std::size_t firstL = 0);

  // The second pass's way: ready() each line of a buffer, in order, then
  // rewrite() each, in the same order, having asked for the slot of each
  // line a few lines before its rewrite (prefetch).  The same text as
  // rewrite(text).
  void ready(ReadyLine& line) const {
    line.shortLength = 0;
    line.whole = false;
    line.longPiece = false;
    // A line that begins with an 'L' is mostly a definition, which takes
    // its mark from the definitions' order; a line of one 'L' has one
    // piece that can hold a label.
    if (line.firstL == 0 || line.firstL == std::string_view::npos || forced_ != Route::chosen) return;
    if (line.oneL) {
      if (!shortLabels_.empty()) line.shortLength = shortLabels_.ready(labels_, line.text, line.firstL, line.bucket);
      if (line.shortLength == 0 && longPieces_) readyLong(line);
      return;
    }
    // A piece of several 'L's, the line's last: the slot of the whole.
    if (index_.holders.any() || shortLabels_.empty()) return;
    line.shortLength = shortLabels_.readyWhole(labels_, line.text, line.firstL, line.bucket);
    line.whole = line.shortLength != 0 &&
                 line.text.find('L', line.firstL + line.shortLength) == std::string_view::npos;
    if (!line.whole) line.shortLength = 0;
  }
  template <typename Emit>
  void rewrite(const ReadyLine& line, Emit&& emit);
  // rewrite() of a line whose longer piece ready() keyed (readyLong).
  template <typename Emit>
  void rewriteLong(const ReadyLine& line, Emit& emit);
  // The look-ahead: the slot a readied line's rewrite will read is asked
  // for a few lines ahead of its rewrite, not a whole buffer at once: the
  // processor holds only so many misses, and drops the asks beyond them.
  static constexpr std::size_t prefetchAhead = 16;
  // A longer piece's look-up waits on three misses one after another (its
  // slot, its label's start, its bytes), so each is asked for in turn, a
  // few lines apart: the slot prefetchAhead lines before the line's
  // rewrite, its label's start and first pair guessAhead lines before,
  // the label's bytes bytesAhead lines before.
  static constexpr std::size_t guessAhead = 10, bytesAhead = 5;
  // Before the first of a buffer's readied lines is rewritten, the slots of
  // the first prefetchAhead lines; before lines[k] is, the asks for the
  // lines after it.
  void startLookAhead(std::span<ReadyLine> lines) const {
    for (std::size_t k = 0; k < std::min(lines.size(), prefetchAhead); ++k) {
      prefetch(lines[k]);
      if (lines[k].longPiece) labels_.prefetchSlot(lines[k].placed);
    }
  }
  void lookAhead(std::span<ReadyLine> lines, std::size_t k) const {
    if (k + prefetchAhead < lines.size()) prefetch(lines[k + prefetchAhead]);
    if (!longPieces_) return;
    if (k + prefetchAhead < lines.size() && lines[k + prefetchAhead].longPiece)
      labels_.prefetchSlot(lines[k + prefetchAhead].placed);
    if (k + guessAhead < lines.size()) {
      ReadyLine& line = lines[k + guessAhead];
      if (line.longPiece) {
        line.guess = labels_.guess(line.placed);
        if (line.guess != LabelSet::none) {
          labels_.prefetchStart(line.guess);
          index_.order.prefetchFirstPair(line.guess);
        }
      }
    }
    if (k + bytesAhead < lines.size()) {
      const ReadyLine& line = lines[k + bytesAhead];
      if (line.longPiece && line.guess != LabelSet::none) labels_.prefetchBytes(line.guess);
    }
  }

  // Forces `route` wherever it applies (Route above).
  void force(Route route) { forced_ = route; }
  // The pieces each route decided while a route was forced, by Route: what
  // shows a test that the route it forces is taken, and which route a
  // piece that came out wrong took.
  const std::array<std::uint64_t, routeCount>& forcedPieces() const { return forcedPieces_; }
  // The readied lines whose short piece rewrite decided from its readied
  // slot, and those whose longer piece it decided from its readied key
  // (readyLong): what shows a test that the second pass's own ways were
  // taken.
  std::uint64_t readiedPieces() const { return readiedPieces_; }
  std::uint64_t readiedLongPieces() const { return readiedLongPieces_; }

 private:
  void prefetch(const ReadyLine& line) const {
    if (line.shortLength != 0) shortLabels_.prefetch(line.bucket);
  }

  // For ready(): where the line's one 'L' begins a piece that the short
  // labels do not take, whose end is its only boundary that may end a
  // label (OneLPiece), the placed key of its one look-up.  Out of line, so
  // that ready's short way keeps its registers.
  [[gnu::noinline]] void readyLong(ReadyLine& line) const {
    const std::string_view text = line.text;
    const std::size_t from = line.firstL;
    std::uint8_t seen = 0;
    const std::size_t to = index_.byteClasses.pieceEnd(text.data(), from, text.size(), seen);
    if ((seen & ByteClasses::classOtherInLabels) != 0 && OneLPiece::innerMayEndLabel(index_, text, from, to)) return;
    if (!isBoundary(text, to) || to - from > longestPiece) return;
    line.longLength = static_cast<std::uint32_t>(to - from);
    line.placed = labels_.placed(OneLPiece::keyOf(labels_, text, from, to), to - from);
    line.guess = LabelSet::none;
    line.longPiece = true;
  }

  // The first pair of the short label that is text[from .. to), or none.
  std::uint32_t shortPair(std::string_view text, std::size_t from, std::size_t to) const {
    if (shortLabels_.empty()) return LabelSet::none;
    const ShortLabels::Key key = ShortLabels::keyOf(text.data() + from, to - from);
    const std::uint32_t found = shortLabels_.find(key, shortLabels_.homeOf(labels_, key, to - from));
    return found == LabelSet::none ? found : shortLabels_.pairOf(found);
  }

  // The route of the piece text[from .. to) of `ls` 'L's; `inner` tells
  // whether it holds a non-word byte.
  Route routeOf(std::string_view text, std::size_t from, std::size_t to, std::size_t ls, bool inner) const;
  // Decides the piece text[from .. to) (an 'L' at `from`) on `route`,
  // handing each mark to mark(boundary, pair); the piece's text and the
  // byte after it are `own`, from `base` in the line.  Returns the route
  // that decided it.
  template <typename Mark>
  Route decide(Route route, std::string_view text, std::size_t from, std::size_t to, bool inner, Mark& mark);
  // The many-'L' sweep and the completing piece, on the piece's own text.
  Route decideSweep(Route route, std::string_view own, std::size_t to, MarkSink& sink);

  LabelSet labels_;
  SourceIndex index_;
  ShortLabels shortLabels_;
  DefinitionHint hint_;
  OneLPiece oneL_;
  OneBoundaryPiece oneBoundary_;
  FewLPiece fewL_;
  LongestLabels longest_;
  ManyLPiece manyL_;
  CompletingPiece completing_;
  std::vector<PieceMark> marks_;  // the sink's work space
  // Whether the source has labels the short labels do not hold: only
  // then can a longer piece be a label, and its look-up miss.
  bool longPieces_ = false;
  Route forced_ = Route::chosen;
  std::array<std::uint64_t, routeCount> forcedPieces_{};
  std::uint64_t readiedPieces_ = 0, readiedLongPieces_ = 0;
};

// How rewrite hands out its text.  Every emit takes emit(bytes).  One that
// can put bytes in place also takes emit.withRoom(bytes, more), which
// writes the bytes and gives the place after them where `more` bytes fit
// (or nullptr, having written nothing), and emit.placed(end), which takes
// what was put there: then a mark is put in place, with one look at the
// room.  And one that takes emit.finish(rest) is handed the line's last
// bytes so, once a line, rest perhaps empty.
template <typename Emit>
inline void emitMarked(Emit& emit, std::string_view before, std::int64_t number) {
  if constexpr (requires { emit.withRoom(before, MarkText::longest); }) {
    if (char* at = emit.withRoom(before, MarkText::longest)) {
      emit.placed(MarkText::put(at, static_cast<std::uint64_t>(number)));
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
void Renamer::rewrite(const ReadyLine& line, Emit&& emit) {
  // Only a line that holds an 'L' can hold a label.
  if (line.firstL == std::string_view::npos) {
    emitRest(emit, line.text);
    return;
  }
  if (line.shortLength != 0) {
    const std::size_t shortEnd = line.firstL + line.shortLength;
    const std::uint32_t found =
        shortLabels_.find(ShortLabels::keyOf(line.text.data() + line.firstL, line.shortLength), line.bucket);
    if (found == LabelSet::none) {
      // A piece of several 'L's that is no label may still end with one.
      if (line.whole) return rewrite(line.text, emit, line.firstL);
      ++readiedPieces_;
      emitRest(emit, line.text);
      return;
    }
    ++readiedPieces_;
    const std::string_view before = line.text.substr(0, shortEnd);
    if constexpr (requires { emit.withRoom(before, MarkText::longest); }) {
      if (char* at = emit.withRoom(before, MarkText::longest)) {
        emit.placed(shortLabels_.putMark(at, found));
        emitRest(emit, line.text.substr(shortEnd));
        return;
      }
    }
    emitMarked(emit, before, index_.order.numberOf(shortLabels_.pairOf(found)));
    emitRest(emit, line.text.substr(shortEnd));
    return;
  }
  if (line.longPiece) return rewriteLong(line, emit);
  if (line.firstL == 0 && forced_ == Route::chosen && labels_.size() != 0) {
    // A definition of a short label, its piece that label alone: the mark
    // of the label defined next, found without a look-up.
    const std::size_t to = shortLabels_.pieceEnd(line.text, 0);
    std::uint32_t defined = LabelSet::none;
    if (to != 0 && line.oneL && hint_.takeIfDefinesNext(labels_, line.text, defined)) {
      // The piece is the label defined: the byte after the label, a ':',
      // either is held by no label and ends the piece, or is a boundary
      // inside it where a label (this one) ends, which pieceEnd refuses.
      assert(labels_.length(defined) == to);
      emitMarked(emit, line.text.substr(0, to), index_.order.numberOf(index_.order.firstPair(defined)));
      emitRest(emit, line.text.substr(to));
      return;
    }
  }
  rewrite(line.text, emit, line.firstL);
}

// Out of line, as the longer piece's way is rare where lines are short
// pieces, whose loop would otherwise keep this way's values in registers.
template <typename Emit>
[[gnu::noinline]] void Renamer::rewriteLong(const ReadyLine& line, Emit& emit) {
  // The piece's end is the only boundary where a label may end: the
  // label there, the one guessed where it is (labels are distinct).
  ++readiedLongPieces_;
  const char* piece = line.text.data() + line.firstL;
  const std::size_t count = line.longLength;
  std::uint32_t found = line.guess;
  if (found == LabelSet::none || labels_.length(found) != count ||
      std::memcmp(labels_.label(found).data(), piece, count) != 0)
    found = labels_.findPlaced(piece, count, line.placed);
  if (found == LabelSet::none) {
    emitRest(emit, line.text);
    return;
  }
  const std::size_t to = line.firstL + count;
  emitMarked(emit, line.text.substr(0, to), index_.order.numberOf(index_.order.firstPair(found)));
  emitRest(emit, line.text.substr(to));
}

template <typename Mark>
Route Renamer::decide(Route route, std::string_view text, std::size_t from, std::size_t to, bool inner, Mark& mark) {
  switch (route) {
    case Route::shortLabel:
      if (isBoundary(text, to))
        if (const std::uint32_t pair = shortPair(text, from, to); pair != LabelSet::none) mark(to, pair);
      return route;
    case Route::oneL:
      oneL_.decide(labels_, index_, text, from, to, inner, mark);
      return route;
    case Route::oneBoundary:
      oneBoundary_.decide(labels_, index_, text, from, to, mark);
      return route;
    case Route::chosen:
    case Route::fewL:
    case Route::manyL:
    case Route::completing:
      break;
  }
  // The sweeps are handed the piece's own text (and the byte after it,
  // which tells whether its end is a boundary), so that their places fit
  // in 32 bits whatever the line's length.
  const std::string_view own = text.substr(from, std::min(text.size(), to + 1) - from);
  if (own.size() > longestPiece) throw PieceTooLong();
  struct Out {
    Mark& mark;
    std::size_t base;
  } out{mark, from};
  MarkSink sink(&out, [](void* context, const std::vector<PieceMark>& marks) {
    Out& o = *static_cast<Out*>(context);
    for (const PieceMark& decided : marks) o.mark(o.base + decided.at, decided.pair);
  }, marks_);
  const Route decided = decideSweep(route, own, to - from, sink);
  sink.flush();
  return decided;
}

// Out of line: the second pass's loop, which writes most lines itself,
// would otherwise keep the general way's many values in its registers.
template <typename Emit>
[[gnu::noinline]] void Renamer::rewrite(std::string_view text, Emit&& emit, std::size_t firstL) {
  if (labels_.size() == 0) {
    emitRest(emit, text);
    return;
  }
  // The text goes out as the marks are decided: the bytes up to each mark,
  // then the mark.
  std::size_t done = 0;  // text[done ..] is not yet emitted
  auto writeMark = [&](std::size_t p, std::uint32_t pair) {
    emitMarked(emit, std::string_view(text.data() + done, p - done), index_.order.numberOf(pair));
    done = p;
  };
  // Point 1: a stretch that is a label holds only bytes that labels hold,
  // and the marks in it; so no stretch spans a byte that no label holds,
  // and the text falls into pieces of label bytes, each decided on its
  // own.  Only a piece that holds an 'L' can hold a label.
  const char* bytes = text.data();
  const std::size_t size = text.size();
  for (std::size_t at = std::min(firstL, size); at < size;) {
    const void* l = std::memchr(bytes + at, 'L', size - at);
    if (l == nullptr) break;
    const auto from = static_cast<std::size_t>(static_cast<const char*>(l) - bytes);
    // One pass over the piece finds its end and tells whether it holds
    // another 'L' or a non-word byte, a boundary inside it.
    std::uint8_t seen = 0;
    const std::size_t to = index_.byteClasses.pieceEnd(bytes, from, size, seen);
    at = to;
    const bool inner = (seen & ByteClasses::classOtherInLabels) != 0;
    const std::size_t ls = (seen & ByteClasses::classL) != 0
                               ? 1 + static_cast<std::size_t>(std::count(bytes + from + 1, bytes + to, 'L'))
                               : 1;
    if (forced_ == Route::chosen && from == 0) {
      // A piece whose end is its only boundary takes the mark of the
      // longest label that ends there, which is the whole piece where it
      // is a label: so where the line defines the label its piece is, no
      // look-up is needed.  Where the piece goes on past the label (a
      // label holds the colon), a piece of one 'L' still knows its first
      // boundary's label, if the label holds no non-word byte.
      std::uint32_t defined = LabelSet::none;
      if (hint_.takeIfDefinesNext(labels_, text, defined)) {
        const std::size_t length = labels_.length(defined);
        // A non-word byte inside a piece of one 'L' is no boundary to look
        // at where no label's length and second byte fit it (OneLPiece).
        if (to == length && ((!inner && (ls == 1 || !index_.holders.any())) ||
                             (inner && ls == 1 && !OneLPiece::innerMayEndLabel(index_, text, from, to)))) {
          writeMark(to, index_.order.firstPair(defined));
          continue;
        }
        if (ls == 1 && inner && to > length &&
            std::all_of(bytes, bytes + length, [](char c) { return isWordChar(static_cast<unsigned char>(c)); })) {
          oneL_.decide(labels_, index_, text, from, to, inner, writeMark, defined);
          continue;
        }
      }
    }
    const Route chosen = routeOf(text, from, to, ls, inner);
    Route route = chosen;
    if (forced_ != Route::chosen) [[unlikely]] {
      const bool applies = forced_ == Route::manyL || forced_ == Route::completing ||
                           (forced_ == Route::oneL && ls == 1) || (forced_ == Route::shortLabel && chosen == forced_) ||
                           (forced_ == Route::fewL && ls <= FewLPiece::mostLs) ||
                           (forced_ == Route::oneBoundary && !inner && !index_.holders.any());
      if (applies) route = forced_;
    }
    route = decide(route, text, from, to, inner, writeMark);
    if (forced_ != Route::chosen) [[unlikely]]
      ++forcedPieces_[static_cast<std::size_t>(route)];
  }
  emitRest(emit, std::string_view(text.data() + done, size - done));
}

}  // namespace merge
