#include "merge/rename/routes/label_automaton.h"

namespace merge {

void LabelAutomaton::clear() {
  edges_.assign(16, Edge{});
  edgeCount_ = 0;
  fail_.assign(1, root);
  out_.assign(1, LabelSet::none);
  parent_.assign(1, root);
  depth_.assign(1, 0);
  byte_.assign(1, 0);
}

void LabelAutomaton::growEdges() {
  std::vector<Edge> old;
  old.swap(edges_);
  edges_.assign(2 * old.size(), Edge{});
  for (const Edge& edge : old) {
    if (edge.key == 0) continue;
    std::size_t s = slotOf(edge.key);
    while (edges_[s].key != 0)
      if (++s == edges_.size()) s = 0;
    edges_[s] = edge;
  }
}

void LabelAutomaton::addEdge(std::uint32_t node, unsigned char byte, std::uint32_t to) {
  if (2 * (edgeCount_ + 1) > edges_.size()) growEdges();
  const std::uint64_t key = (static_cast<std::uint64_t>(node) << 8 | byte) + 1;
  std::size_t s = slotOf(key);
  while (edges_[s].key != 0)
    if (++s == edges_.size()) s = 0;
  edges_[s] = Edge{key, to};
  ++edgeCount_;
}

void LabelAutomaton::insert(const LabelSet& labels, std::uint32_t id) {
  std::uint32_t node = root;
  for (char c : labels.label(id)) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t next = child(node, byte);
    if (next == noNode) {
      next = static_cast<std::uint32_t>(fail_.size());
      fail_.push_back(root);
      out_.push_back(LabelSet::none);
      parent_.push_back(node);
      depth_.push_back(depth_[node] + 1);
      byte_.push_back(byte);
      addEdge(node, byte, next);
    }
    node = next;
  }
  out_[node] = id;
}

void LabelAutomaton::link() {
  // Failure links level by level: a node's link is found from its
  // parent's, so the parent's must be there first.
  const std::size_t nodes = fail_.size();
  std::vector<std::uint32_t> order(nodes);
  std::vector<std::uint32_t> atDepth;
  for (std::size_t v = 0; v < nodes; ++v) {
    if (depth_[v] + 1 >= atDepth.size()) atDepth.resize(depth_[v] + 2, 0);
    ++atDepth[depth_[v] + 1];
  }
  for (std::size_t d = 1; d < atDepth.size(); ++d) atDepth[d] += atDepth[d - 1];
  for (std::uint32_t v = 0; v < nodes; ++v) order[atDepth[depth_[v]]++] = v;
  for (std::uint32_t v : order) {
    if (v == root) continue;
    const std::uint32_t u = parent_[v];
    std::uint32_t f = root;
    if (u != root) {
      f = fail_[u];
      for (;;) {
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
    // A node that ends no label of its own tells the longest label ending
    // at its failure link's place, which is a suffix of it.
    if (out_[v] == LabelSet::none) out_[v] = out_[f];
  }
  std::vector<std::uint32_t>().swap(parent_);
  std::vector<std::uint32_t>().swap(depth_);
  std::vector<unsigned char>().swap(byte_);
}

}  // namespace merge
