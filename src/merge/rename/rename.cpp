#include "merge/rename/rename.h"

namespace merge {

void Renamer::prepareSecondPass(std::int64_t first) {
  index_.build(labels_, first);
  shortLabels_.build(labels_, index_.order, index_.byteClasses, index_.lengths);
  longPieces_ = shortLabels_.size() < labels_.size();
  labels_.hash().reachPowers(labels_.longest());
  longest_.reset();
  hint_.restart();
}

Route Renamer::routeOf(std::string_view text, std::size_t from, std::size_t to, std::size_t ls, bool inner) const {
  // A piece of several 'L's may hold a label at every 'L'.  Where the
  // piece's end is its only boundary and no mark completes a label, the
  // longest label ending there is all: one look-up an 'L'.  Else, with a
  // few 'L's, each boundary takes at most a look-up an 'L'; with more, the
  // sweep finds the longest at each boundary in O(log) a boundary.
  if (ls > 1) {
    if (!inner && !index_.holders.any()) return Route::oneBoundary;
    return ls <= FewLPiece::mostLs ? Route::fewL : Route::manyL;
  }
  // With one 'L', every stretch begins there; where no inner boundary may
  // end a label (LabelLengths::mayBe), the piece's end is its only boundary
  // that may, and a short piece is found in one slot there.
  return !shortLabels_.empty() && shortLabels_.pieceEnd(text, from) == to ? Route::shortLabel : Route::oneL;
}

Route Renamer::decideSweep(Route route, std::string_view own, std::size_t to, MarkSink& sink) {
  if (route == Route::completing) {
    completing_.decide(labels_, index_, longest_, own, 0, to, sink);
    return Route::completing;
  }
  const bool completable = index_.holders.any();
  sink.hold(completable);
  const std::size_t start = sink.position();
  Route decided = route == Route::fewL ? Route::fewL : Route::manyL;
  if (decided == Route::fewL) {
    fewL_.decide(labels_, index_, own, 0, to, sink);
  } else {
    manyL_.decide(labels_, index_, longest_, own, 0, to, sink);
  }
  // The sweep of point 4 is exact unless a mark it wrote is held by some
  // label: only then can a stretch that holds a mark be a label (point 5).
  if (completable) {
    const std::vector<PieceMark>& held = sink.held();
    for (std::size_t r = start; r < held.size(); ++r)
      if (!index_.holders.of(held[r].pair).empty()) {
        sink.dropFrom(start);
        completing_.decide(labels_, index_, longest_, own, 0, to, sink);
        decided = Route::completing;
        break;
      }
    sink.hold(false);
  }
  return decided;
}

}  // namespace merge
