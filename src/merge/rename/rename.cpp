#include "merge/rename/rename.h"

namespace merge {

void Renamer::prepareSecondPass(std::int64_t first) {
  index_.build(labels_, first);
  shortLabels_.build(labels_, index_.order);
  labels_.hash().reachPowers(labels_.longest());
  longest_.reset();
  hint_.restart();
}

Route Renamer::routeOf(std::string_view text, std::size_t from, std::size_t to, std::size_t ls, bool inner) const {
  (void)text;
  // A piece of several 'L's may hold a label at every 'L': only the sweep
  // finds the longest at each boundary in O(log) a boundary.
  if (ls > 1) return Route::manyL;
  // With one 'L', every stretch begins there; without a non-word byte the
  // piece's end is its only boundary, and a short piece is found in one
  // slot.
  return !inner && to - from <= ShortLabels::longest ? Route::shortLabel : Route::oneL;
}

void Renamer::ready(ReadyLine& line) const {
  line.shortEnd = 0;
  // A line that begins with an 'L' is mostly a definition, which takes its
  // mark from the definitions' order.
  if (line.firstL == 0 || line.firstL >= line.text.size() || line.secondL != std::string_view::npos ||
      forced_ != Route::chosen || shortLabels_.empty())
    return;
  // The line's one 'L': its piece is its only one that can hold a label.
  const std::size_t to = shortPieceEnd(line.text, line.firstL);
  if (to == 0) return;
  assert(isBoundary(line.text, to));
  const std::size_t count = to - line.firstL;
  line.key = ShortLabels::keyOf(line.text.data() + line.firstL, count);
  line.bucket = shortLabels_.homeOf(labels_, line.key, count);
  shortLabels_.prefetch(line.bucket);
  line.shortEnd = to;
}

Route Renamer::decideSweep(Route route, std::string_view own, std::size_t to, MarkSink& sink) {
  if (route == Route::completing) {
    completing_.decide(labels_, index_, longest_, own, 0, to, sink);
    return Route::completing;
  }
  const bool completable = index_.holders.any();
  sink.hold(completable);
  const std::size_t start = sink.position();
  manyL_.decide(labels_, index_, longest_, own, 0, to, sink);
  Route decided = Route::manyL;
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
