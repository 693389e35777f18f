#include "merge/rename/routes/longest_labels.h"

#include <algorithm>
#include <cassert>

namespace merge {

namespace {

bool holdsSecondL(std::string_view label) { return label.find('L', 1) != std::string_view::npos; }

}  // namespace

void LongestLabels::prepare(const LabelSet& labels, SourceIndex& index) {
  if (ready_) return;
  ready_ = true;
  long_.clear();
  std::vector<bool> seen(labels.longest() + 1, false);
  std::vector<std::uint32_t> lengths;  // of labels with a second 'L'
  for (std::uint32_t id = 0; id < labels.size(); ++id)
    if (holdsSecondL(labels.label(id)) && !seen[labels.length(id)]) {
      seen[labels.length(id)] = true;
      lengths.push_back(static_cast<std::uint32_t>(labels.length(id)));
    }
  std::sort(lengths.begin(), lengths.end(), std::greater<>());
  useAutomaton_ = lengths.size() > longLengths;
  long_.assign(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(std::min(lengths.size(), longLengths)));
  if (!useAutomaton_) {
    automaton_.clear();
    return;
  }
  // The automaton takes the labels below the long lengths: the longest of
  // them has the length right after the last long one.
  assert(lengths.size() > longLengths);
  const std::size_t cap = lengths[longLengths];
  automaton_.build(labels,
                   [&](std::uint32_t id) { return labels.length(id) <= cap && holdsSecondL(labels.label(id)); });
  index.prepareChains(labels);
}

}  // namespace merge
