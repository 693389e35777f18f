// A piece with several 'L's whose end is its only boundary, in a source
// where no new name completes a label.
//
// Point 4 with one boundary: every stretch that ends there begins at one
// of the piece's 'L's, and the longest that is a label takes it, as a
// longer label's pairs all come before a shorter one's and no mark lies
// inside the piece.  Once it is renamed, no shorter stretch ends at a
// boundary there, and no label holds a mark that could complete it.
// Cost: at most one look-up an 'L'.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/rename_rule.h"
#include "merge/rename/routes/find_label.h"

namespace merge {

class OneBoundaryPiece {
 public:
  // Decides the piece text[from .. to), which begins at an 'L' and holds
  // no non-word byte, handing its mark, if any, to mark(boundary, pair).
  template <typename Mark>
  void decide(const LabelSet& labels, const SourceIndex& index, std::string_view text, std::size_t from,
              std::size_t to, Mark&& mark) {
    if (!isBoundary(text, to)) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    LineHashes hashes(labels.hash(), text.substr(from, to - from), prefixHashes_);
    for (std::size_t start = from; start < to; ++start) {
      if (bytes[start] != 'L' || !index.lengths.mayBe(text.data() + start, to - start)) continue;
      const std::uint64_t key = to - start <= 32 ? labels.hash().key(bytes, text.size(), start, to)
                                                 : hashes.of(start - from, to - from);
      const std::uint32_t label =
          findLabelBelow(labels, index, text.data(), start, to, key, LabelSet::none, LabelSet::none, 0);
      if (label != LabelSet::none) {
        mark(to, index.order.firstPair(label));
        return;
      }
    }
  }

 private:
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
