// The look-up every route makes: the label that is a stretch of the text,
// among those whose first pair is still open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_set.h"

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
    return std::memcmp(labels.label(id).data() + skip, text + from + skip, count - skip) == 0;
  });
}

}  // namespace merge
