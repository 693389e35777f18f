#include "merge/rename/rename.h"

namespace merge {

void RenameTable::number(std::int64_t first) {
  index_.build(labels_, first);
  // The blocks the look-ups read at random get large pages where they span
  // whole ones: past the address translation's reach, a look-up missed it
  // as often as the data.  With them, 0.77 x the time at 1,280,000 labels a
  // source and 0.96 x at 320,000.  A set of few labels is left as it is,
  // however long they are: the copy into large pages took 1.02 x the time
  // on the family of long prefixes, whose 4,096 labels fill 8 MiB.
  if (labels_.looksUpWidely()) {
    labels_.adviseLargePages();
    index_.order.adviseLargePages();
  }
  labels_.hash().reachPowers(labels_.longest());
  longest_.reset();
  hint_.restart();
  lookAhead_.clear();
  looksAhead_ = labels_.size() != 0 && (lookAheadUse_ == LookAheadUse::always ||
                                        (lookAheadUse_ == LookAheadUse::whereLarge &&
                                         labels_.lookUpBytes() >= LookAhead::worthFrom));
}

void RenameTable::decidePiece(std::string_view text, std::size_t from, std::size_t to, std::size_t ls, Route sweep,
                              MarkSink& sink) {
  if (sweep == Route::completing) {
    decided_ = Route::completing;
    completing_.decide(labels_, index_, longest_, text, from, to, sink);
    return;
  }
  const bool completable = index_.holders.any();
  sink.hold(completable);
  const std::size_t start = sink.position();
  if (sweep != Route::manyL && ls <= FewLPiece::mostLs) {
    decided_ = Route::fewL;
    fewL_.decide(labels_, index_, text, from, to, sink);
  } else {
    decided_ = Route::manyL;
    manyL_.decide(labels_, index_, longest_, text, from, to, sink);
  }
  if (!completable) return;
  // The sweep of point 4 is exact unless a mark it wrote is held by some
  // label: only then can a stretch that holds a mark be a label (point 5).
  const std::vector<PieceMark>& held = sink.held();
  for (std::size_t r = start; r < held.size(); ++r)
    if (!index_.holders.of(held[r].pair).empty()) {
      sink.dropFrom(start);
      decided_ = Route::completing;
      completing_.decide(labels_, index_, longest_, text, from, to, sink);
      break;
    }
  sink.hold(false);
  sink.flush();
}

}  // namespace merge
