// The look-up every route makes: the label that is a stretch of the text,
// among those whose first pair is still open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/labels/same_bytes.h"

namespace merge {

// The label that is text[from .. to) (key is the stretch's key) and whose
// first pair is below `shut`, or none; a label whose pair is shut out is
// never compared, so that a comparison is paid by a mark.  Where `known`
// (a label of `knownLength` bytes, or none) was found at `from` before and
// the label begins with it along the prefix links, only the bytes past it
// are compared.
inline std::uint32_t findLabelBelow(const LabelSet& labels, const SourceIndex& index, const char* text,
                                    std::size_t from, std::size_t to, std::uint64_t key, std::uint32_t shut,
                                    std::uint32_t known, std::size_t knownLength) {
  const std::size_t count = to - from;
  return labels.findIf(count, key, [&](std::uint32_t id) {
    if (index.order.firstPair(id) >= shut) return false;
    const std::size_t skip = knownLength > 0 && index.prefixes.beginsWith(id, known) ? knownLength : 0;
    return sameBytes(labels.label(id).data() + skip, text + from + skip, count - skip);
  });
}

// A look-up begun before its line was rewritten (look_ahead.h): the
// stretch's placed key, and the label in its home slot with its tag, or
// none.
struct BegunLookUp {
  std::uint64_t placed;
  std::uint32_t guess;
};

// The label that is the `count` bytes at `stretch`, or none, from a look-up
// begun for them: the guess is taken only where its length and bytes are
// the stretch's, as the label set's own look-up would take the first slot
// it visits.
inline std::uint32_t findBegun(const LabelSet& labels, const char* stretch, std::size_t count,
                               const BegunLookUp& begun) {
  if (begun.guess != LabelSet::none && labels.length(begun.guess) == count &&
      sameBytes(labels.label(begun.guess).data(), stretch, count))
    return begun.guess;
  return labels.findPlaced(stretch, count, begun.placed);
}

}  // namespace merge
