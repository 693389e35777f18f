// The piece of one 'L', in any source, of any length and with non-word
// bytes inside (a short one is mostly found in the short labels' slots
// instead, rename.h).
//
// Point 4 with one 'L': every stretch begins at the piece's 'L', and a
// longer label's pairs all come before a shorter one's, so no mark inside a
// stretch shuts it out: each boundary whose stretch is a label gets that
// label's mark.  Nor does point 5 apply, even where labels hold marks: a
// stretch that holds the mark of label X begins at the same 'L', so it is
// longer than X, and every pair of a label it could be came before X's.
// Cost: one look-up a boundary.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "merge/rename/index/source_index.h"
#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/label_set.h"
#include "merge/rename/rename_rule.h"
#include "merge/rename/routes/find_label.h"

namespace merge {

class OneLPiece {
 public:
  // Decides the piece text[from .. to) that begins at its one 'L', handing
  // each mark to mark(boundary, pair).  `inner` tells whether the piece holds
  // a non-word byte: without one, its end is its only boundary.  Where
  // `seed` is a label (not none), the piece begins with it and holds no
  // boundary before its end, so that its first boundary is known to end
  // that label.
  template <typename Mark>
  void decide(const LabelSet& labels, const SourceIndex& index, std::string_view text, std::size_t from,
              std::size_t to, bool inner, Mark&& mark, std::uint32_t seed = LabelSet::none) {
    const bool endIsBoundary = isBoundary(text, to);
    // Inner boundaries that no label's length and second byte fit leave the
    // end as the only one to look at (LabelLengths::mayBe).
    if (inner && seed == LabelSet::none) inner = innerMayEndLabel(index, text, from, to);
    if (!inner) {
      // The piece's end is its only boundary.
      if (!endIsBoundary) return;
      const std::uint32_t label = labels.find(text.data() + from, to - from, keyOf(labels, text, from, to));
      if (label != LabelSet::none) mark(to, index.order.firstPair(label));
      return;
    }
    LineHashes hashes(labels.hash(), text.substr(from, to - from), prefixHashes_);
    // The label last found: a longer one that begins with it is compared
    // only past it, so that labels that extend one another cost their own
    // bytes and not their prefixes' again.
    std::uint32_t known = LabelSet::none;
    auto decideAt = [&](std::size_t p) {
      if (!index.lengths.mayBe(text.data() + from, p - from)) return;
      // A short stretch is keyed in the whole text, where a word load fits.
      const std::uint64_t key = p - from <= 32 ? keyOf(labels, text, from, p) : hashes.of(0, p - from);
      const std::uint32_t label = findLabelBelow(labels, index, text.data(), from, p, key, LabelSet::none, known,
                                                 known == LabelSet::none ? 0 : labels.length(known));
      if (label == LabelSet::none) return;
      // Point 2: an occurrence ends at a boundary.
      assert(isBoundary(text, p));
      known = label;
      mark(p, index.order.firstPair(label));
    };
    std::size_t p = from + 1;
    if (seed != LabelSet::none) {
      p = from + labels.length(seed);
      assert(p <= to && isBoundary(text, p) && text.substr(from, p - from) == labels.label(seed));
      known = seed;
      mark(p, index.order.firstPair(seed));
      ++p;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (; p < to; ++p)
      if (!wordChars[bytes[p]]) decideAt(p);
    if (endIsBoundary && (seed == LabelSet::none || to > from + labels.length(seed))) decideAt(to);
  }

  // Whether some boundary inside the piece text[from .. to) could end a
  // label that begins at its 'L'.
  static bool innerMayEndLabel(const SourceIndex& index, std::string_view text, std::size_t from, std::size_t to) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t p = from + 1; p < to; ++p)
      if (!wordChars[bytes[p]] && index.lengths.mayBe(text.data() + from, p - from)) return true;
    return false;
  }

  // The key of text[from .. to), keyed in the whole text.
  static std::uint64_t keyOf(const LabelSet& labels, std::string_view text, std::size_t from, std::size_t to) {
    return labels.hash().key(reinterpret_cast<const unsigned char*>(text.data()), text.size(), from, to);
  }

 private:
  std::vector<std::uint64_t> prefixHashes_;
};

}  // namespace merge
