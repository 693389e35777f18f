#include "merge/rename/index/table_order.h"

#include <algorithm>
#include <cassert>

#include "merge/rename/rename_rule.h"

namespace merge {

void TableOrder::build(const LabelSet& labels, const LabelLengths& lengths, std::int64_t first) {
  first_ = first;
  const std::size_t count = labels.size();
  const std::vector<std::uint32_t>& definitions = labels.definitions();
  pairCount_ = definitions.size();

  // Table order (comesFirst): the pairs of one length take the places after
  // all longer ones, and within a length the last definition comes first,
  // so counting the definitions of each length places every pair.
  // Until a label's pair is placed, firstPair_ holds its length class,
  // found once a label rather than once a definition.
  firstPair_.resize(count);
  for (std::uint32_t id = 0; id < count; ++id) firstPair_[id] = lengths.classOf(labels.length(id));
  lengthFirstPair_.assign(lengths.longestFirst().size() + 1, 0);
  for (std::uint32_t id : definitions) ++lengthFirstPair_[firstPair_[id] + 1];
  for (std::size_t c = 1; c < lengthFirstPair_.size(); ++c) lengthFirstPair_[c] += lengthFirstPair_[c - 1];
  // Definitions last first, each takes the next place of its length; a
  // label's first pair is that of its last definition, the first met.  The
  // pairs of the others are not kept (pairOfDefinitions makes them again
  // for the rooms that need them), so no list as long as the definitions
  // is held besides the label set's own.
  std::vector<std::uint32_t> place(lengthFirstPair_.begin(), lengthFirstPair_.end() - 1);
  std::vector<bool> placed(count, false);
  for (std::size_t i = definitions.size(); i-- > 0;) {
    const std::uint32_t id = definitions[i];
    if (!placed[id]) {
      placed[id] = true;
      firstPair_[id] = place[firstPair_[id]]++;
    } else {
      ++place[lengths.classOf(labels.length(id))];
    }
  }
#ifndef NDEBUG
  const std::vector<std::uint32_t> pairOfDefinition = pairOfDefinitions(labels, lengths);
  // The pairs are the table order: definition i's pair comes before
  // definition j's exactly when comesFirst says so.
  std::vector<std::size_t> definitionOfPair(definitions.size());
  for (std::size_t i = 0; i < definitions.size(); ++i) definitionOfPair[pairOfDefinition[i]] = i;
  for (std::size_t k = 1; k < definitionOfPair.size(); ++k) {
    const std::size_t a = definitionOfPair[k - 1], b = definitionOfPair[k];
    assert(comesFirst(labels.length(definitions[a]), a, labels.length(definitions[b]), b));
  }
#endif
}

std::vector<std::uint32_t> TableOrder::pairOfDefinitions(const LabelSet& labels, const LabelLengths& lengths) const {
  const std::vector<std::uint32_t>& definitions = labels.definitions();
  std::vector<std::uint32_t> place(lengthFirstPair_.begin(), lengthFirstPair_.end() - 1);
  std::vector<std::uint32_t> pairs(definitions.size());
  for (std::size_t i = definitions.size(); i-- > 0;)
    pairs[i] = place[lengths.classOf(labels.length(definitions[i]))]++;
  return pairs;
}

}  // namespace merge
