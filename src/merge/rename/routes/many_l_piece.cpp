#include "merge/rename/routes/many_l_piece.h"

#include <cassert>

#include "merge/rename/labels/label_hash.h"

namespace merge {

void ManyLPiece::decide(const LabelSet& labels, SourceIndex& index, LongestLabels& longest, std::string_view text,
                        std::size_t from, std::size_t to, MarkSink& marks) {
  longest.prepare(labels, index);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  fired_.clear();
  const std::string_view piece = text.substr(from, to - from);
  LineHashes hashes(labels.hash(), piece, prefixHashes_);
  // The label of text[start .. p) whose first pair is below `shut`; its
  // bytes compared only then, so that a comparison is paid by a mark.
  auto find = [&](std::size_t start, std::size_t p, std::uint32_t shut) {
    const std::size_t length = p - start;
    return labels.findIf(length, hashes.of(start - from, p - from), [&](std::uint32_t id) {
      return index.order.firstPair(id) < shut && std::memcmp(labels.label(id).data(), text.data() + start, length) == 0;
    });
  };
  auto fire = [&](std::size_t p, std::uint32_t label) {
    const std::uint32_t pair = index.order.firstPair(label);
    fired_.fire(p, pair);
    marks.add(static_cast<std::uint32_t>(p), pair);
  };
  auto decideAt = [&](std::size_t p, std::size_t lastL, std::uint32_t state) {
    // Only labels of at most `limit` bytes may still take p: every longer
    // one is shut out by a mark inside its stretch.
    std::size_t limit = p - from;
    for (std::uint32_t length : longest.longLabelLengths()) {
      if (length > limit || bytes[p - length] != 'L') continue;
      const std::size_t start = p - length;
      const PieceMark* inside = fired_.firstAfter(start);
      const std::uint32_t shut = inside == nullptr ? LabelSet::none : inside->pair;
      if (inside != nullptr && shut <= index.order.firstPairOfLength(index.lengths, length)) {
        limit = p - inside->at;  // all labels that begin before the mark are shut out
        continue;
      }
      const std::uint32_t label = find(start, p, shut);
      if (label != LabelSet::none) {
        fire(p, label);
        return;
      }
    }
    std::uint32_t label = LabelSet::none;
    if (longest.usesAutomaton()) {
      label = longest.automaton().labelEndingAt(state);
      if (label != LabelSet::none) label = index.chains.longestAtMost(label, limit, labels);
    }
    if (label == LabelSet::none) {
      // The label from the last 'L', which holds no other.
      if (p - lastL > limit || !index.lengths.has(p - lastL) || p - lastL > labels.longest()) return;
      const PieceMark* inside = fired_.firstAfter(lastL);
      label = find(lastL, p, inside == nullptr ? LabelSet::none : inside->pair);
      if (label != LabelSet::none) fire(p, label);
      return;
    }
    while (label != LabelSet::none) {
      const std::size_t start = p - labels.length(label);
      const PieceMark* inside = fired_.firstAfter(start);
      if (inside == nullptr || inside->pair > index.order.firstPair(label)) {
        fire(p, label);
        return;
      }
      // Shut out, and so is every label of the chain that begins before
      // that mark, their pairs being later still.
      assert(inside->at > start && inside->at < p);
      label = index.chains.longestAtMost(label, p - inside->at, labels);
    }
  };

  longest.walk(text, from, to, decideAt);
}

}  // namespace merge
