/*
 * Generates the benchmark's source trees in memory and writes them out, the same bytes for the
 * same layout on each run, because the random draws start from fixed seeds. generateTree hands the
 * dense shape to denseSource, one source at a time, and builds the mixed and named shapes itself.
 * Both spread the definitions by comparing the text's length with where the next label is due.
 * largestSource then reads back from the disk what size came out.
 */
#include "trees.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "merge/knit_sources.h"

namespace fs = std::filesystem;

namespace bench {

const char* shapeName(TreeShape shape) {
  switch (shape) {
    case TreeShape::Named:
      return "named";
    case TreeShape::Dense:
      return "dense";
    default:
      return "mixed";
  }
}

// Rounds up past 80,000 labels: 320,000 give 32 MiB and 80,001 give 9.
std::size_t denseMiB(std::size_t labels) { return labels <= 80000 ? 8 : (labels + 9999) / 10000; }

std::string denseSource(std::size_t k, std::size_t bytes, std::size_t labels) {
  // A seed of its own for each source, so that one source can be made
  // without the others.
  std::uint64_t seed = 0x9e3779b97f4a7c15ull * (k + 1);
  // A linear congruential generator modulo 2^64. The result comes from the top 31 bits, as the low
  // ones repeat after short periods. `bound` must not be 0, which is why the callers test the
  // label count first.
  auto next = [&seed](std::uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  static const std::string_view stems[] = {"Loop", "Lend", "L", "Ltop", "Lmid", "Lb", "Lskip"};
  std::vector<unsigned char> stemOf(labels);
  // The stems are drawn before any text is made, because a jnz may name a label that is defined
  // much later and must spell it the same way.
  for (unsigned char& stem : stemOf) stem = static_cast<unsigned char>(next(7));
  std::string text;
  text.reserve(bytes + 256);
  auto putName = [&](std::size_t i) {
    text += stems[stemOf[i]];
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    text.append(digits, end);
  };
  // The spacing of definitions in bytes. For 8 MiB and 20,000 labels it is 419, so label 100 falls
  // due at byte 41,900. With more labels than bytes it is 0 and each label is due at once.
  const std::size_t perLabel = labels ? bytes / labels : bytes;
  std::size_t defined = 0;
  bool afterDefinition = false;
  while (text.size() < bytes || defined < labels) {
    const bool due = defined < labels && text.size() >= defined * perLabel;
    // Two definitions never stand next to each other: when they fall behind their spacing,
    // definition and jnz lines alternate until all are defined.
    if (due && !afterDefinition) {
      putName(defined++);
      text += ":\tmovl (%esi,%ecx,4),%eax\n";
      afterDefinition = true;
    } else if (labels > 0) {
      text += "\tjnz ";
      putName(next(labels));
      text += "\t# next\n";
      afterDefinition = false;
    } else {
      text += "\tdecl %ecx\n";
    }
  }
  return text;
}

void generateTree(const fs::path& root, const TreeLayout& layout) {
  const fs::path mpn = root / "gmp-2.0.2" / "mpn";
  fs::create_directories(mpn);
  if (layout.shape == TreeShape::Dense) {
    for (std::size_t k = 0; k < merge::InputNames.size(); ++k) {
      const std::string text = denseSource(k, layout.bytesPerFile, layout.labels);
      std::ofstream out(mpn / ("tmp-" + std::string(merge::InputNames[k])), std::ios::binary);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return;
  }
  // One seed runs through all seven sources, so each depends on the draws made for those before
  // it. Adding, dropping or reordering a draw changes everything generated after it.
  std::uint64_t seed = 12345;
  auto next = [&seed](std::uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  static const char* const stems[] = {"Loop", "L", "Lend", "Lcarry_", "Lx.", "LL"};
  static const char* const plain[] = {"\tmovl\t(%esi),%eax\n", "\tadcl\t(%edx),%eax\n", "\tleal\t4(%esi),%esi\n",
                                      "\tdecl\t%ecx\n", "# carry into the next limb\n", "\tmull\t%ebp\n"};
  const bool named = layout.shape == TreeShape::Named && layout.labels > 0;
  const std::size_t labels = layout.labels;
  const std::size_t perLabel = labels ? layout.bytesPerFile / labels : layout.bytesPerFile;
  // The name follows from the index alone, so a reference can be spelled before its definition is
  // reached: 8 gives "Lend8". The number at the end keeps the names distinct.
  auto name = [](std::size_t i) { return std::string(stems[i % 6]) + std::to_string(i); };
  for (std::size_t k = 0; k < merge::InputNames.size(); ++k) {
    std::string text;
    text.reserve(layout.bytesPerFile + 256);
    const bool crlf = k % 2 == 1;
    std::size_t defined = 0;
    bool afterDefinition = false;
    // The mixed shape stops at its size, leaving out the definitions that
    // do not fit; the named one goes on until every label is defined.
    while (text.size() < layout.bytesPerFile || (named && defined < labels)) {
      std::string line;
      const bool due = defined < labels && text.size() >= defined * perLabel;
      // The named shape puts a reference between two definitions, while the mixed one may write
      // overdue definitions back to back.
      if (due && !(named && afterDefinition)) {
        line = name(defined++) + ":\tmovl\t%eax,(%edi)\n";
        afterDefinition = true;
      } else if (named) {
        line = "\tjnz\t" + name(next(labels)) + "\t# next\n";
        afterDefinition = false;
      } else if (labels && next(4) == 0) {
        // With no labels the test stops before drawing, which also keeps next from dividing by 0.
        // A label named here may be one whose definition did not fit.
        line = "\tjnz\t" + name(next(labels)) + "\n";
      } else {
        line = plain[next(6)];
      }
      if (crlf) {
        line.pop_back();
        line += "\r\n";
      }
      text += line;
    }
    // Binary mode keeps the line ends exactly as they were built, LF or CR LF.
    std::ofstream out(mpn / ("tmp-" + std::string(merge::InputNames[k])), std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

std::size_t largestSource(const fs::path& root) {
  std::size_t largest = 0;
  for (std::string_view input : merge::InputNames) {
    std::error_code ignored;
    const auto size = fs::file_size(root / "gmp-2.0.2" / "mpn" / ("tmp-" + std::string(input)), ignored);
    // On an error file_size returns the largest value of its type, so the error must be checked
    // first or a missing source would win. With no source readable the result is 0.
    if (!ignored && size > largest) largest = size;
  }
  return largest;
}

}  // namespace bench
