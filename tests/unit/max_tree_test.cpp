// The tree of maxima the completing piece asks for the last boundary of a
// stretch written on since a moment: checked against a plain scan.
#include "merge/rename/routes/max_tree.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using merge::MaxTree;

TEST(MaxTree, TheLastPlaceAboveTheBoundInARange) {
  // Sizes that fill the leaves and that leave some over, values that rise
  // at random places, and every range of each.
  for (std::size_t n : {1u, 2u, 5u, 8u, 13u}) {
    std::mt19937 random(static_cast<std::uint32_t>(n));
    MaxTree tree;
    tree.assign(n);
    std::vector<std::uint32_t> values(n, 0);
    for (std::uint32_t time = 1; time <= 3 * n; ++time) {
      const std::size_t place = random() % n;
      values[place] = time;
      tree.raise(place, time);
      const std::uint32_t bound = random() % (time + 1);
      for (std::size_t from = 0; from <= n; ++from)
        for (std::size_t to = from; to <= n; ++to) {
          std::size_t expected = MaxTree::none;
          for (std::size_t k = from; k < to; ++k)
            if (values[k] > bound) expected = k;
          ASSERT_EQ(tree.lastAbove(from, to, bound), expected) << n << " [" << from << ", " << to << ") " << bound;
        }
    }
  }
}

}  // namespace
