// The benchmark's generated trees: seven sources of assembly-like lines
// with labels defined at even spacing, in one of two shapes.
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
// sources end their lines with CR LF.  A source holds `bytesPerFile` bytes,
// except in the named shape when the definitions and one naming line for
// each need more: then it is as long as they are, a definition every other
// line.
void generateTree(const std::filesystem::path& root, const TreeLayout& layout);

// How the tree's sources came out: the bytes of the largest one.
std::size_t largestSource(const std::filesystem::path& root);

}  // namespace bench
