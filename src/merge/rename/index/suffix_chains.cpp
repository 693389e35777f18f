#include "merge/rename/index/suffix_chains.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace merge {

void SuffixChains::prepare(const LabelSet& labels, const LabelLengths& lengths) {
  if (ready_) return;
  const std::size_t count = labels.size();
  // A label's longest proper suffix that is a label begins at the first 'L'
  // after the label's start from which the rest is a label.
  suffix_.assign(count, LabelSet::none);
  for (std::uint32_t id = 0; id < count; ++id) {
    const std::string_view label = labels.label(id);
    if (label.find('L', 1) == std::string_view::npos) continue;
    LineHashes hashes(labels.hash(), label, prefixHashes_);
    for (std::size_t j = label.find('L', 1); j != std::string_view::npos; j = label.find('L', j + 1)) {
      if (!lengths.has(label.size() - j)) continue;
      const std::uint32_t found = labels.find(label.data() + j, label.size() - j, hashes.of(j, label.size()));
      if (found != LabelSet::none) {
        suffix_[id] = found;
        break;
      }
    }
  }
  // Jump pointers, shorter labels (nearer the chain's end) first, so that a
  // label's suffix has its own before the label is reached.
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return labels.length(a) < labels.length(b); });
  depth_.assign(count, 0);
  jump_.assign(count, LabelSet::none);
  for (std::uint32_t v : order) {
    const std::uint32_t u = suffix_[v];
    if (u == LabelSet::none) {
      jump_[v] = v;
      continue;
    }
    // A suffix is shorter, so its jump is made by now.
    assert(labels.length(u) < labels.length(v) && jump_[u] != LabelSet::none);
    depth_[v] = depth_[u] + 1;
    const std::uint32_t ju = jump_[u];
    jump_[v] = depth_[u] - depth_[ju] == depth_[ju] - depth_[jump_[ju]] ? jump_[ju] : u;
  }
  ready_ = true;
}

std::uint32_t SuffixChains::longestAtMost(std::uint32_t label, std::size_t length, const LabelSet& labels) const {
  // Lengths fall along a chain: a jump whose target is still too long
  // skips only labels that are too long too.
  std::uint32_t v = label;
  while (v != LabelSet::none && labels.length(v) > length) {
    const std::uint32_t j = jump_[v];
    v = j != v && labels.length(j) > length ? j : suffix_[v];
  }
  assert(v == LabelSet::none || labels.length(v) <= length);
  return v;
}

}  // namespace merge
