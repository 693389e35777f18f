#include "merge/rename.h"

namespace merge {

void RenameTable::number(std::int64_t first) {
  table_.build(labels_, first);
  labels_.hash().reachPowers(labels_.longest());
  quick_.build(labels_, table_);
  general_.reset();
}

void RenameTable::decidePiece(std::string_view text, std::size_t from, std::size_t to) {
  const std::size_t had = runs_.size();
  if (!common_.decide(labels_, table_, quick_, text, from, to, runs_))
    general_.decide(labels_, table_, text, from, to, runs_);
  if (!table_.completable()) return;
  // The sweep of point 4 is exact unless a run it wrote is held by some
  // label: only then can a stretch that holds a run be a label (point 5).
  for (std::size_t r = had; r < runs_.size(); ++r)
    if (table_.anyHolds(runs_[r].pair)) {
      runs_.resize(had);
      completion_.decide(labels_, table_, text, from, to, runs_);
      return;
    }
}

}  // namespace merge
