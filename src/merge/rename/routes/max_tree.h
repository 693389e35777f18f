// Values over places 0 .. n-1 that only rise, kept as a tree of maxima, so
// that the last place of a range holding a value above a bound is found in
// O(log n): the completing piece asks it of each event, for the last
// boundary of its stretch written on since the event was found.
//
// Memory: at most 16 bytes a place.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace merge {

class MaxTree {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  // n places, each 0.
  void assign(std::size_t n) {
    leaves_ = std::bit_ceil(std::max<std::size_t>(n, 1));
    tree_.assign(2 * leaves_, 0);
  }
  void raise(std::size_t place, std::uint32_t value) {
    std::size_t node = leaves_ + place;
    assert(place < leaves_ && value >= tree_[node]);
    tree_[node] = value;
    for (node /= 2; node > 0 && tree_[node] < value; node /= 2) tree_[node] = value;
  }
  // The last place in [from, to) whose value is above `bound`, or none.
  std::size_t lastAbove(std::size_t from, std::size_t to, std::uint32_t bound) const {
    // A short range, the usual stretch of a label, is read straight from
    // the leaves.
    if (to - from <= shortRange) {
      for (std::size_t place = to; place-- > from;)
        if (tree_[leaves_ + place] > bound) return place;
      return none;
    }
    return lastAbove(1, 0, leaves_, from, to, bound);
  }

 private:
  // Within node's places [low, high): a node wholly outside the range, or
  // with no value above the bound, is passed over whole; the right child
  // first, so the first hit is the last place.
  std::size_t lastAbove(std::size_t node, std::size_t low, std::size_t high, std::size_t from, std::size_t to,
                        std::uint32_t bound) const {
    if (high <= from || to <= low || tree_[node] <= bound) return none;
    if (high - low == 1) return low;
    const std::size_t middle = low + (high - low) / 2;
    const std::size_t right = lastAbove(2 * node + 1, middle, high, from, to, bound);
    return right != none ? right : lastAbove(2 * node, low, middle, from, to, bound);
  }

  static constexpr std::size_t shortRange = 8;
  std::size_t leaves_ = 1;
  std::vector<std::uint32_t> tree_;
};

}  // namespace merge
