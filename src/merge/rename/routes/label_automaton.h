// An automaton over some labels (Aho and Corasick's): walked once over a
// piece, byte by byte, it tells at each place the longest of its labels
// that ends there.  A walk costs amortised O(1) a byte: each byte moves
// one level down the trie, and each fall-back along a failure link moves
// at least one level up.
//
// Memory: one node per distinct prefix of its labels, about 40 bytes each
// (the links and the edge to it from its parent, in a table at most half
// full), so it is made only over the labels that need it (longest_labels.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "merge/rename/labels/label_set.h"

namespace merge {

class LabelAutomaton {
 public:
  static constexpr std::uint32_t root = 0;
  static constexpr std::uint32_t noNode = 0xffffffffu;  // no edge for the byte

  // Made over the labels for which take(id) is true.
  template <typename Take>
  void build(const LabelSet& labels, Take&& take) {
    clear();
    for (std::uint32_t id = 0; id < labels.size(); ++id)
      if (take(id)) insert(labels, id);
    link();
  }
  void clear();
  bool empty() const { return fail_.size() <= 1; }

  // The state after `byte`, from `state`.
  std::uint32_t step(std::uint32_t state, unsigned char byte) const {
    for (;;) {
      const std::uint32_t next = child(state, byte);
      if (next != noNode) return next;
      if (state == root) return root;
      state = fail_[state];
    }
  }
  // The longest of the labels that ends where `state` was reached, or none.
  std::uint32_t labelEndingAt(std::uint32_t state) const { return out_[state]; }

 private:
  void insert(const LabelSet& labels, std::uint32_t id);
  void link();
  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    const std::uint64_t key = (static_cast<std::uint64_t>(node) << 8 | byte) + 1;
    for (std::size_t s = slotOf(key);;) {
      const Edge& edge = edges_[s];
      if (edge.key == key) return edge.to;
      if (edge.key == 0) return noNode;
      if (++s == edges_.size()) s = 0;
    }
  }
  std::size_t slotOf(std::uint64_t key) const {
    std::uint64_t h = key * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(((h >> 32) * edges_.size()) >> 32);
  }
  void addEdge(std::uint32_t node, unsigned char byte, std::uint32_t to);
  void growEdges();

  struct Edge {
    std::uint64_t key = 0;  // (node << 8 | byte) + 1; 0 for a free slot
    std::uint32_t to = 0;
  };
  std::vector<Edge> edges_;
  std::size_t edgeCount_ = 0;
  std::vector<std::uint32_t> fail_, out_;
  // While it is made: each node's parent and byte, and its depth.
  std::vector<std::uint32_t> parent_, depth_;
  std::vector<unsigned char> byte_;
};

}  // namespace merge
