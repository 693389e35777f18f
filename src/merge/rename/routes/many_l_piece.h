// A piece with many 'L's, in a source where no new name completes a label,
// decided by point 4 in one sweep that costs O(log) a boundary, however
// many labels end there.
//
// The labels that end at a boundary come from LongestLabels.  Down a chain
// the pairs rise (shorter labels come later in table order).  So if the
// first mark after a candidate's start has a pair at or below the
// candidate's, it shuts out every label of the chain that begins before
// that mark: the sweep jumps to the longest one that begins after it
// (SuffixChains::longestAtMost), instead of walking the chain.  Each jump
// passes a mark kept by FiredMarks; a boundary costs one look-up per group,
// plus O(log) for each mark it jumps over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/routes/fired_marks.h"
#include "merge/rename/routes/longest_labels.h"
#include "merge/rename/mark_sink.h"

namespace merge {

class ManyLPiece {
 public:
  // Decides the piece text[from .. to), which begins at an 'L', handing
  // its marks to `marks`.
  void decide(const LabelSet& labels, SourceIndex& index, LongestLabels& longest, std::string_view text,
              std::size_t from, std::size_t to, MarkSink& marks);

 private:
  FiredMarks fired_;
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
