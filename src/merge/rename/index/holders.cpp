#include "merge/rename/index/holders.h"

#include <algorithm>

#include "merge/rename/rename_rule.h"

namespace merge {

void Holders::build(const LabelSet& labels, const ByteClasses& bytes, const LabelLengths& lengths,
                    const TableOrder& order) {
  holders_.clear();
  start_.clear();
  pairStart_.clear();
  pairsOf_.clear();
  // Where no label holds an 'R', none holds a mark, and no label is looked at.
  if (!bytes.inSomeLabel('R')) return;
  const std::size_t count = labels.size();
  const std::int64_t first = order.firstNumber();
  const std::size_t pairs = order.pairCount();
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels.label(id);
    for (std::size_t r = label.find('R'); r != std::string_view::npos; r = label.find('R', r + 1)) {
      // Right after a mark is written, what follows it is the byte of its
      // boundary, a non-word byte, or the end: a label whose mark is
      // followed by a word byte takes that mark in only under a later one,
      // and is then the holder of that later mark.
      std::int64_t number = 0;
      std::size_t end = 0;
      if (!markAt(label, r, number, end)) continue;
      if (number < first || number - first >= static_cast<std::int64_t>(pairs)) continue;
      holders_.push_back({static_cast<std::uint32_t>(number - first), id, static_cast<std::uint32_t>(r)});
    }
  }
  if (holders_.empty()) return;
  std::sort(holders_.begin(), holders_.end(),
            [](const Holder& a, const Holder& b) { return a.pair != b.pair ? a.pair < b.pair : a.label < b.label; });
  indexByPair(pairs);

  const std::vector<std::uint32_t>& definitions = labels.definitions();
  pairStart_.assign(count + 1, 0);
  for (std::uint32_t id : definitions) ++pairStart_[id + 1];
  for (std::size_t id = 0; id < count; ++id) pairStart_[id + 1] += pairStart_[id];
  pairsOf_.resize(definitions.size());
  std::vector<std::uint32_t> next(pairStart_.begin(), pairStart_.end() - 1);
  // Definitions last first give each label's pairs in rising order.
  const std::vector<std::uint32_t> pairOfDefinition = order.pairOfDefinitions(labels, lengths);
  for (std::size_t i = definitions.size(); i-- > 0;) pairsOf_[next[definitions[i]]++] = pairOfDefinition[i];

  // Which holders a mark of their pair can complete (holders.h): a pair from
  // that one on, and the bytes before the mark the end of the label renamed.
  // Comparing them costs at most the holders' bytes.
  MarkText mark;
  std::vector<bool> keep(holders_.size(), false);
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view replaced = labels.label(id);
    for (std::uint32_t pair : pairsOf(id)) {
      const std::size_t markLength = mark.of(order.numberOf(pair)).size();
      for (std::uint32_t k = start_[pair]; k < start_[pair + 1]; ++k) {
        Holder& h = holders_[k];
        const std::string_view holder = labels.label(h.label);
        keep[k] = pairsOf(h.label).back() >= pair && h.at <= replaced.size() &&
                  holder.compare(0, h.at, replaced.substr(replaced.size() - h.at)) == 0;
        h.follows = h.at + markLength == holder.size();
      }
    }
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < holders_.size(); ++k)
    if (keep[k]) holders_[kept++] = holders_[k];
  holders_.resize(kept);
  if (holders_.empty()) {
    start_.clear();
    pairStart_.clear();
    pairsOf_.clear();
    return;
  }
  // Nearest the start first, so that one walk back from the mark finds
  // where each of them begins (CompletingPiece).
  std::stable_sort(holders_.begin(), holders_.end(),
                   [](const Holder& a, const Holder& b) { return a.pair != b.pair ? a.pair < b.pair : a.at < b.at; });
  indexByPair(pairs);
}

void Holders::indexByPair(std::size_t pairs) {
  start_.assign(pairs + 1, 0);
  for (const Holder& h : holders_) ++start_[h.pair + 1];
  for (std::size_t k = 0; k < pairs; ++k) start_[k + 1] += start_[k];
}

}  // namespace merge
