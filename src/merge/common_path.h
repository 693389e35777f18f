// The common path: a piece with a few 'L's in a source where no new name
// completes a label.  Every label that ends at a boundary begins at one of
// those 'L's, so each boundary is decided by at most that many look-ups,
// longest first, each a hash and a probe of the quick index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "merge/fired_runs.h"
#include "merge/label_set.h"
#include "merge/quick_index.h"
#include "merge/source_table.h"

namespace merge {

class CommonPath {
 public:
  static constexpr std::size_t fewLs = 4;

  // Decides the piece text[from .. to), which begins at an 'L' and holds
  // at most fewLs 'L's, handing its runs to `runs`.
  void decide(const LabelSet& labels, const SourceTable& table, const QuickIndex& index, std::string_view text,
              std::size_t from, std::size_t to, RunSink& runs);

 private:
  FiredRuns fired_;
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
