// The benchmark's generated trees: seven sources of assembly-like lines
// with labels defined at even spacing, in one of three shapes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace bench {

enum class TreeShape {
  // A quarter of the lines that are not definitions name a label
  // (`<TAB>jnz<TAB>LABEL`), the rest are plain instructions.
  Mixed,
  // Every line that is not a definition names one label
  // (`<TAB>jnz<TAB>LABEL<TAB># next`), the usual line at its densest.
  Named,
  // The reference-dense sources the program's bounds are set on: LF line
  // ends in all seven, labels `Loop<i>`, `Lend<i>`, `L<i>`, `Ltop<i>`,
  // `Lmid<i>`, `Lb<i>`, `Lskip<i>` (the stem drawn at random for each i),
  // each defined once on `LABEL:<TAB>movl (%esi,%ecx,4),%eax`, and every
  // other line `<TAB>jnz LABEL<TAB># next`.
  Dense,
};

struct TreeLayout {
  TreeShape shape;
  std::size_t bytesPerFile;
  std::size_t labels;  // distinct labels defined in each source
};

const char* shapeName(TreeShape shape);

// Writes gmp-2.0.2/mpn/tmp-<name> for the seven sources under `root`.
// Each label of a source is defined once, the definitions spread evenly
// over it, and the named ones are drawn at random from all of them; odd
// sources end their lines with CR LF, but in the dense shape.  A source
// holds `bytesPerFile` bytes, except in the named and the dense shapes
// when the definitions and one naming line for each need more: then it is
// as long as they are, a definition every other line.
void generateTree(const std::filesystem::path& root, const TreeLayout& layout);

// The dense shape's source number `k` of the seven, as generateTree
// writes it.
std::string denseSource(std::size_t k, std::size_t bytes, std::size_t labels);

// The dense shape's own size of a source for `labels` a source, in MiB:
// 8 up to 80,000 labels, and past that 1 MiB for each 10,000 labels, as
// much as keeps about three lines in four naming a label.
std::size_t denseMiB(std::size_t labels);

// How the tree's sources came out: the bytes of the largest one.
std::size_t largestSource(const std::filesystem::path& root);

}  // namespace bench
