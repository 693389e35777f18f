#include "merge/rename/index/table_order.h"

#include <algorithm>
#include <cassert>

#include "merge/rename/rename_rule.h"

namespace merge {

void TableOrder::build(const LabelSet& labels, const LabelLengths& lengths, std::int64_t first,
                       std::vector<std::uint32_t>& pairOfDefinition) {
  first_ = first;
  const std::size_t count = labels.size();
  const std::vector<std::uint32_t>& definitions = labels.definitions();
  pairCount_ = definitions.size();

  // Table order (comesFirst): the pairs of one length take the places after
  // all longer ones, and within a length the last definition comes first,
  // so counting the definitions of each length places every pair.
  // Until the pairs are placed, firstPair_ holds each label's length
  // class, found once a label rather than once a definition.
  firstPair_.resize(count);
  for (std::uint32_t id = 0; id < count; ++id) firstPair_[id] = lengths.classOf(labels.length(id));
  lengthFirstPair_.assign(lengths.longestFirst().size() + 1, 0);
  for (std::uint32_t id : definitions) ++lengthFirstPair_[firstPair_[id] + 1];
  for (std::size_t c = 1; c < lengthFirstPair_.size(); ++c) lengthFirstPair_[c] += lengthFirstPair_[c - 1];
  std::vector<std::uint32_t> place(lengthFirstPair_.begin(), lengthFirstPair_.end() - 1);
  pairOfDefinition.resize(definitions.size());
  for (std::size_t i = definitions.size(); i-- > 0;) pairOfDefinition[i] = place[firstPair_[definitions[i]]]++;
  // A label's first pair is that of its last definition.
  std::fill(firstPair_.begin(), firstPair_.end(), LabelSet::none);
  for (std::size_t i = definitions.size(); i-- > 0;)
    if (firstPair_[definitions[i]] == LabelSet::none) firstPair_[definitions[i]] = pairOfDefinition[i];
#ifndef NDEBUG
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

}  // namespace merge
