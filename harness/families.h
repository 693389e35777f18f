// Generated sources on which a renaming is easily slow or large: one family
// per shape (a line naming many labels, lines full of 'L's, long labels,
// labels that complete or overlap one another, labels that collide in the
// label index, numbers that widen a line, ...).  A family's tree holds its
// sources as the first of the seven, so that its labels are numbered from
// 0, and small ordinary ones after them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct Family {
  const char* name;
  const char* unit;   // what a size counts: "bytes" or "labels"
  std::size_t first;  // the families run takes first, 4 x and 16 x this size,
  std::size_t cap;    // and goes on growing 4 x up to this while runs are short
  const char* shape;  // one line for the report
};

const std::vector<Family>& families();
const Family* findFamily(std::string_view name);

// The family's sources at about `size` (bytes or labels, as its unit says),
// one or two of them, in the merge's order.
std::vector<std::string> familySources(const Family& family, std::size_t size);

// `count` labels of `skeleton` that differ only at `places`, which take
// the bytes of `alphabet`: each label's number in that base, the lowest
// digit at the first place.  The shape of the labels that an unkeyed hash
// loses.
std::vector<std::string> differingOnlyAt(std::size_t count, std::string skeleton, const std::vector<std::size_t>& places,
                                         std::string_view alphabet);

// Writes gmp-2.0.2/mpn/tmp-<name> for the seven names under `dir`:
// `sources` first and small ordinary ones after them.
void writeTree(const std::filesystem::path& dir, const std::vector<std::string>& sources);

}  // namespace bench
