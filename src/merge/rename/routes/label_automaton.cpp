#include "merge/rename/routes/label_automaton.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <string_view>

namespace merge {

void LabelAutomaton::clear() {
  first_.assign(2, 1);
  byte_.assign(1, 0);
  fail_.assign(1, root);
  out_.assign(1, LabelSet::none);
  rootChild_.fill(noNode);
}

void LabelAutomaton::build(const LabelSet& labels, std::vector<std::uint32_t>& ids) {
  clear();
  if (ids.empty()) return;
  std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) { return labels.label(a) < labels.label(b); });
  // Sorted, the labels that share a prefix of d bytes are consecutive among
  // those of d bytes or more, and a label begins a new node at level d
  // exactly when it shares fewer than d bytes with the one before it
  // there.  `shared` holds that, for the labels still in play.
  const std::size_t count = ids.size();
  // The labels' bytes copied in sorted order, so that each level reads
  // them forwards, a byte a label, where reading them in the set would
  // miss the caches once a byte.
  std::string bytes;
  std::vector<std::uint32_t> start(count);
  for (std::size_t i = 0; i < count; ++i) {
    start[i] = static_cast<std::uint32_t>(bytes.size());
    bytes += labels.label(ids[i]);
  }
  auto sortedLabel = [&](std::size_t i) { return std::string_view(bytes).substr(start[i], labels.length(ids[i])); };
  std::vector<std::uint32_t> shared(count, 0);
  std::size_t nodes = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view label = sortedLabel(i);
    if (i > 0) {
      const std::string_view before = sortedLabel(i - 1);
      const std::size_t most = std::min(before.size(), label.size());
      std::size_t s = 0;
      while (s < most && before[s] == label[s]) ++s;
      shared[i] = static_cast<std::uint32_t>(s);
    }
    nodes += label.size() - shared[i];  // its prefixes no label before it has
  }
  first_.assign(nodes + 1, 0);
  byte_.resize(nodes);
  fail_.resize(nodes);
  out_.resize(nodes);
  // Level by level: each label still in play holds the node of its prefix
  // so far; the nodes of a level come in the order of their parents, so a
  // node's children are consecutive.  first_ counts them first.
  std::vector<std::uint32_t> at(count, root);
  std::uint32_t made = 1;
  for (std::size_t depth = 1, live = count; live > 0; ++depth) {
    std::size_t kept = 0;
    std::uint32_t previous = root;        // the node of the label before, at this level
    for (std::size_t i = 0; i < live; ++i) {
      const std::string_view label = sortedLabel(i);
      std::uint32_t node = previous;
      if (i == 0 || shared[i] < depth) {
        node = made++;
        byte_[node] = static_cast<unsigned char>(label[depth - 1]);
        out_[node] = LabelSet::none;
        ++first_[at[i]];
      }
      previous = node;
      if (label.size() == depth) {
        // It ends here, and is left out of the levels below.  The label
        // after it shares at most `depth` bytes with it, and so, sorted,
        // with any label before it: it begins a node on every level below,
        // as its own `shared` already tells.
        out_[node] = ids[i];
        continue;
      }
      ids[kept] = ids[i];
      start[kept] = start[i];
      shared[kept] = shared[i];
      at[kept] = node;
      ++kept;
    }
    live = kept;
  }
  assert(made == nodes);
  // Children begin after the nodes of every parent before: the root's at 1.
  std::uint32_t childrenStart = 1;
  for (std::size_t v = 0; v <= nodes; ++v) {
    const std::uint32_t children = first_[v];
    first_[v] = childrenStart;
    childrenStart += children;
  }
  for (std::uint32_t v = first_[root]; v < first_[root + 1]; ++v) rootChild_[byte_[v]] = v;
  // Failure links in node order, which is level order: a node's link is
  // found from its parent's, and lies on a level above it.
  fail_[root] = root;
  out_[root] = LabelSet::none;
  for (std::uint32_t u = 0; u < nodes; ++u) {
    for (std::uint32_t v = first_[u]; v < first_[u + 1]; ++v) {
      std::uint32_t f = root;
      if (u != root) {
        for (f = fail_[u];;) {
          const std::uint32_t next = child(f, byte_[v]);
          if (next != noNode) {
            f = next;
            break;
          }
          if (f == root) break;
          f = fail_[f];
        }
      }
      fail_[v] = f;
      // A node that ends no label of its own tells the longest label
      // ending at its failure link's place, which is a suffix of it.
      if (out_[v] == LabelSet::none) out_[v] = out_[f];
    }
  }
}

}  // namespace merge
