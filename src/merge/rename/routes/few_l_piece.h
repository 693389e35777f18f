// A piece with two to four 'L's: every label that ends at a boundary begins
// at one of those 'L's, so each boundary is decided by at most that many
// look-ups, longest first.  Exact where no mark it writes is held by a
// label; elsewhere the dispatch hands the piece on to the completing
// piece (Renamer::decideSweep).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/routes/fired_marks.h"
#include "merge/rename/mark_sink.h"

namespace merge {

class FewLPiece {
 public:
  static constexpr std::size_t mostLs = 4;

  // Decides the piece text[from .. to), which begins at an 'L' and holds
  // at most mostLs 'L's, handing its marks to `marks`.
  void decide(const LabelSet& labels, const SourceIndex& index, std::string_view text, std::size_t from,
              std::size_t to, MarkSink& marks);

 private:
  FiredMarks fired_;
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
