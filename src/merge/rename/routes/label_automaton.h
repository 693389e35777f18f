// An automaton over some labels (Aho and Corasick's): walked once over a
// piece, byte by byte, it tells at each place the longest of its labels
// that ends there.  A walk costs amortised O(1) a byte: each byte moves
// one level down the trie, and each fall-back along a failure link moves
// at least one level up.
//
// The trie's nodes are numbered level by level, and within a level in the
// order of the prefixes they stand for, so that the children of a node
// are consecutive nodes, in the order of their bytes: a node keeps where
// its children begin, the byte on the edge to it, its failure link and
// its label, 13 bytes, and a child is found among its siblings' bytes.
// It is made from the labels sorted, one level at a time, with no table
// of edges.
//
// Memory: one node per distinct prefix of its labels, at most one per byte
// of them: 13 bytes a node, and while it is made 16 bytes a label and a
// copy of their bytes more.
// Time to make it: the sort, O(B log N) byte comparisons at worst for N
// labels of B bytes (labels that share long prefixes), then O(B).
#pragma once

#include <array>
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
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 0; id < labels.size(); ++id)
      if (take(id)) ids.push_back(id);
    build(labels, ids);
  }
  void clear();
  bool empty() const { return out_.size() <= 1; }
  std::size_t nodes() const { return out_.size(); }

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
  // Made over the labels `ids`, which it sorts.
  void build(const LabelSet& labels, std::vector<std::uint32_t>& ids);
  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    if (node == root) return rootChild_[byte];
    std::uint32_t low = first_[node], high = first_[node + 1];
    // Most nodes have a child or two: a short search is a scan.
    while (high - low > 8) {
      // The first child whose byte is at least `byte` stays in [low, high).
      const std::uint32_t middle = low + (high - low) / 2;
      if (byte_[middle] < byte) {
        low = middle + 1;
      } else {
        high = middle + 1;
      }
    }
    for (; low < high; ++low)
      if (byte_[low] == byte) return low;
    return noNode;
  }

  std::vector<std::uint32_t> first_;  // by node, and one past the last: where its children begin
  std::vector<unsigned char> byte_;   // by node: the byte on the edge from its parent
  std::vector<std::uint32_t> fail_, out_;
  std::array<std::uint32_t, 256> rootChild_{};
};

}  // namespace merge
