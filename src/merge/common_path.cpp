#include "merge/common_path.h"

#include <cassert>
#include <cstring>

#include "merge/label_hash.h"
#include "merge/label_scan.h"

namespace merge {

void CommonPath::decide(const LabelSet& labels, const SourceTable& table, const QuickIndex& index,
                        std::string_view text, std::size_t from, std::size_t to, RunSink& runs) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t ls[fewLs];
  // The label last found from each 'L': a longer label from there that
  // begins with it is compared only past it.
  std::uint32_t hit[fewLs];
  std::size_t count = 0;
  fired_.clear();
  LineHashes hashes(labels.hash(), text.substr(from, to - from), prefixHashes_);
  const std::size_t longest = labels.longest();

  // Point 4: boundary p gets the first pair, in table order, among the
  // labels that end at p whose stretch holds no run of that pair or an
  // earlier one.  Longest first, each stretch is tried only for the pairs
  // not shut out by the runs inside it, and compared only then, so that a
  // comparison is paid by a run.
  auto decideAt = [&](std::size_t p) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t start = ls[k];
      const std::size_t length = p - start;
      if (length > longest || !table.hasLength(length)) continue;
      const PieceRun* inside = fired_.firstAfter(start);
      const std::uint32_t shut = inside == nullptr ? LabelSet::none : inside->pair;
      // Every label of this length, and every shorter one, has a pair of
      // at least firstPairOfLength: all shut out when the run inside is
      // earlier still.
      if (inside != nullptr && shut <= table.firstPairOfLength(length)) continue;
      const std::uint64_t key = hashes.of(start - from, p - from);
      const std::uint32_t known = hit[k];
      const std::size_t knownLength = known == LabelSet::none ? 0 : labels.length(known);
      auto knows = [&](std::uint32_t label) { return table.beginsWith(label, known); };
      std::uint32_t pair = 0;
      const std::uint32_t label =
          index.findBelow(labels, table, bytes, text.size(), start, p, key, shut, knows, knownLength, pair);
      if (label == LabelSet::none) continue;
      // Point 2: an occurrence begins at an original 'L' and ends at a boundary.
      assert(bytes[start] == 'L' && (p == text.size() || !wordChars[bytes[p]]));
      hit[k] = label;
      fired_.fire(p, pair);
      runs.add(static_cast<std::uint32_t>(p), pair);
      return;
    }
  };

  for (std::size_t i = from; i < to; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == 'L') {
      assert(count < fewLs);
      hit[count] = LabelSet::none;
      ls[count++] = static_cast<std::uint32_t>(i);
    } else if (!wordChars[byte]) {
      decideAt(i);
    }
  }
  if (to == text.size() || !wordChars[bytes[to]]) decideAt(to);
}

}  // namespace merge
