#include "merge/rename.h"

namespace merge {

void RenameTable::number(std::int64_t first) {
  table_.build(labels_, first);
  labels_.hash().reachPowers(labels_.longest());
  quick_.build(labels_, table_);
  general_.reset();
  nextDefinition_ = 0;
}

void RenameTable::decidePiece(std::string_view text, std::size_t from, std::size_t to, std::size_t ls,
                              RunSink& sink) {
  const bool completable = table_.completable();
  sink.hold(completable);
  const std::size_t mark = sink.mark();
  if (ls <= CommonPath::fewLs) {
    common_.decide(labels_, table_, quick_, text, from, to, sink);
  } else {
    general_.decide(labels_, table_, text, from, to, sink);
  }
  if (!completable) return;
  // The sweep of point 4 is exact unless a run it wrote is held by some
  // label: only then can a stretch that holds a run be a label (point 5).
  const std::vector<PieceRun>& held = sink.held();
  for (std::size_t r = mark; r < held.size(); ++r)
    if (table_.anyHolds(held[r].pair)) {
      sink.dropFrom(mark);
      completion_.decide(labels_, table_, general_, text, from, to, sink);
      break;
    }
  sink.hold(false);
  sink.flush();
}

}  // namespace merge
