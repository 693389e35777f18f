#include "merge/rename/routes/few_l_piece.h"

#include <cassert>

#include "merge/rename/labels/label_hash.h"
#include "merge/rename/rename_rule.h"
#include "merge/rename/routes/find_label.h"

namespace merge {

void FewLPiece::decide(const LabelSet& labels, const SourceIndex& index, std::string_view text, std::size_t from,
                       std::size_t to, MarkSink& marks) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t ls[mostLs];
  // The label last found from each 'L': a longer label from there that
  // begins with it is compared only past it.
  std::uint32_t hit[mostLs];
  std::size_t count = 0;
  fired_.clear();
  LineHashes hashes(labels.hash(), text.substr(from, to - from), prefixHashes_);
  const std::size_t longest = labels.longest();

  // Point 4: boundary p gets the first pair, in table order, among the
  // labels that end at p whose stretch holds no mark of that pair or an
  // earlier one.  Longest first, each stretch is tried only for the pairs
  // not shut out by the marks inside it.
  auto decideAt = [&](std::size_t p) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t start = ls[k];
      const std::size_t length = p - start;
      if (length > longest || !index.lengths.has(length)) continue;
      const PieceMark* inside = fired_.firstAfter(start);
      const std::uint32_t shut = inside == nullptr ? LabelSet::none : inside->pair;
      // Every label of this length, and every shorter one, has a pair of
      // at least firstPairOfLength: all shut out when the mark inside is
      // earlier still.
      if (inside != nullptr && shut <= index.order.firstPairOfLength(index.lengths, length)) continue;
      const std::uint32_t known = hit[k];
      const std::size_t knownLength = known == LabelSet::none ? 0 : labels.length(known);
      const std::uint32_t label = findLabelBelow(labels, index, text.data(), start, p,
                                                 hashes.of(start - from, p - from), shut, known, knownLength);
      if (label == LabelSet::none) continue;
      // Point 2: an occurrence begins at an original 'L' and ends at a boundary.
      assert(bytes[start] == 'L' && isBoundary(text, p));
      hit[k] = label;
      const std::uint32_t pair = index.order.firstPair(label);
      fired_.fire(p, pair);
      marks.add(static_cast<std::uint32_t>(p), pair);
      return;
    }
  };

  for (std::size_t i = from; i < to; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == 'L') {
      assert(count < mostLs);
      hit[count] = LabelSet::none;
      ls[count++] = static_cast<std::uint32_t>(i);
    } else if (!wordChars[byte]) {
      decideAt(i);
    }
  }
  if (isBoundary(text, to)) decideAt(to);
}

}  // namespace merge
