// The benchmark's generated trees hold the shapes their names promise: in
// a named tree every line that is not a definition names a label of its
// source, each label is defined once and the definitions are spread
// evenly; a dense tree is of the same kind, in LF sources of seven stems at
// the sizes its bounds are set on; a mixed tree is byte for byte the tree
// the benchmark has always timed, so that figures stay comparable across
// builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "harness/expected_merge.h"
#include "support/command.h"
#include "support/spawn.h"
#include "trees.h"

namespace {

using namespace testing_support;

constexpr std::string_view definitionTail = ":\tmovl\t%eax,(%edi)";
constexpr std::string_view reference = "\tjnz\t", referenceTail = "\t# next";

struct Line {
  std::size_t offset;
  std::string text;  // without its line end
};

// The source's lines; every one must end as the source's kind says.
std::vector<Line> linesOf(const std::string& text, bool crlf) {
  std::vector<Line> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    EXPECT_NE(lf, std::string::npos) << "a last line without a line end";
    if (lf == std::string::npos) break;
    const bool hasCR = lf > start && text[lf - 1] == '\r';
    EXPECT_EQ(hasCR, crlf) << "line at " << start;
    lines.push_back({start, text.substr(start, lf - start - (hasCR ? 1 : 0))});
    start = lf + 1;
  }
  return lines;
}

void expectNamedShape(const bench::TreeLayout& layout) {
  TempDir dir;
  bench::generateTree(dir.path(), layout);
  for (std::size_t k = 0; k < 7; ++k) {
    const std::string text = readBytes(inputPath(dir.path(), k));
    const std::vector<Line> lines = linesOf(text, k % 2 == 1);
    std::set<std::string> defined;
    std::vector<std::string> named;
    std::vector<std::size_t> definitionLines, definitionOffsets;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i].text;
      if (line.starts_with('L')) {
        ASSERT_TRUE(line.ends_with(definitionTail)) << line;
        ASSERT_TRUE(defined.insert(line.substr(0, line.size() - definitionTail.size())).second) << "defined twice: " << line;
        definitionLines.push_back(i);
        definitionOffsets.push_back(lines[i].offset);
      } else {
        ASSERT_TRUE(line.starts_with(reference) && line.ends_with(referenceTail)) << "not a naming line: " << line;
        named.push_back(line.substr(reference.size(), line.size() - reference.size() - referenceTail.size()));
      }
    }
    ASSERT_EQ(defined.size(), layout.labels) << "source " << k;
    for (const std::string& label : named) ASSERT_TRUE(defined.count(label)) << "names no label of its source: " << label;
    const std::size_t spacing = layout.bytesPerFile / layout.labels;
    if (text.size() < layout.bytesPerFile + 64) {
      // Room for them all: the i-th definition is the first line at or
      // past i times the spacing.
      for (std::size_t i = 0; i < definitionOffsets.size(); ++i) {
        ASSERT_GE(definitionOffsets[i], i * spacing) << "definition " << i;
        ASSERT_LT(definitionOffsets[i], i * spacing + 64) << "definition " << i;
      }
    } else {
      // No room: a definition every other line.
      for (std::size_t i = 0; i < definitionLines.size(); ++i) ASSERT_EQ(definitionLines[i], 2 * i);
    }
  }
}

TEST(NamedTree, DefinitionsSpreadEvenlyAndEveryOtherLineNamesALabelOfTheSource) {
  expectNamedShape({bench::TreeShape::Named, 64 << 10, 300});
}

TEST(NamedTree, MoreLabelsThanTheSizeHoldsMakeTheSourceLonger) {
  expectNamedShape({bench::TreeShape::Named, 64 << 10, 5000});
  TempDir dir;
  bench::generateTree(dir.path(), {bench::TreeShape::Named, 64 << 10, 5000});
  EXPECT_GT(bench::largestSource(dir.path()), std::size_t{64 << 10});
}

TEST(NamedTree, MergesToTheReferenceBytes) {
  TempDir dir;
  bench::generateTree(dir.path(), {bench::TreeShape::Named, 16 << 10, 200});
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
  const RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(readBytes(dir / "gmp2.s") == expectedMerge(inputs));
}

TEST(MixedTree, TheBytesTheBenchmarkHasAlwaysTimed) {
  TempDir dir;
  bench::generateTree(dir.path(), {bench::TreeShape::Mixed, 64 << 10, 300});
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the seven sources in order
  for (std::size_t k = 0; k < 7; ++k)
    for (unsigned char byte : readBytes(inputPath(dir.path(), k))) hash = (hash ^ byte) * 1099511628211ull;
  EXPECT_EQ(hash, 0xcd5d89d47800503eull);
}

// The dense shape, line by line.
constexpr std::string_view denseDefinitionTail = ":\tmovl (%esi,%ecx,4),%eax", denseReference = "\tjnz ";
constexpr std::array<std::string_view, 7> denseStems = {"Loop", "Lend", "L", "Ltop", "Lmid", "Lb", "Lskip"};

// The stem and the number of a dense label, or a stem of 7 for a name that
// is no dense label.
std::pair<std::size_t, std::size_t> denseLabel(std::string_view name) {
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const auto stem = std::find(denseStems.begin(), denseStems.end(), name.substr(0, digits));
  if (digits == name.size() || stem == denseStems.end() || (name[digits] == '0' && digits + 1 < name.size()))
    return {7, 0};
  return {static_cast<std::size_t>(stem - denseStems.begin()), std::stoul(std::string(name.substr(digits)))};
}

struct DenseSource {
  std::vector<std::size_t> stems;              // of each label, by its number
  std::vector<std::size_t> definitionOffsets;  // by the label's number
  std::vector<std::size_t> definitionLines;    // the same, as the line's number from 0
  std::vector<std::size_t> named;              // the label's number of each naming line
  std::size_t lines = 0;
};

// Reads a dense source, asserting the shape of every line: LF line ends, a
// definition of the next label's number, or a naming line of a label that
// the source defines somewhere.
DenseSource readDense(std::string_view text, std::size_t labels) {
  DenseSource source;
  source.stems.assign(labels, 7);
  std::vector<std::size_t> namedStems;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    EXPECT_NE(lf, std::string_view::npos) << "a last line without a line end";
    if (lf == std::string_view::npos) break;
    const std::string_view line = text.substr(start, lf - start);
    ++source.lines;
    if (line.ends_with(denseDefinitionTail)) {
      const auto [stem, number] = denseLabel(line.substr(0, line.size() - denseDefinitionTail.size()));
      EXPECT_LT(stem, 7u) << "not a label of the shape: " << line;
      EXPECT_EQ(number, source.definitionOffsets.size()) << "defined out of turn or twice: " << line;
      if (stem == 7 || number != source.definitionOffsets.size()) return source;
      source.stems[number] = stem;
      source.definitionOffsets.push_back(start);
      source.definitionLines.push_back(source.lines - 1);
    } else {
      EXPECT_TRUE(line.starts_with(denseReference) && line.ends_with(referenceTail)) << "not a naming line: " << line;
      const auto [stem, number] =
          denseLabel(line.substr(denseReference.size(), line.size() - denseReference.size() - referenceTail.size()));
      EXPECT_TRUE(stem < 7 && number < labels) << "not a label of the source: " << line;
      if (stem == 7 || number >= labels) return source;
      namedStems.push_back(stem);
      source.named.push_back(number);
    }
    start = lf + 1;
  }
  EXPECT_EQ(source.definitionOffsets.size(), labels) << "labels left undefined";
  // A naming line names a label by the stem it was defined with.
  for (std::size_t i = 0; i < source.named.size(); ++i)
    if (namedStems[i] != source.stems[source.named[i]]) {
      ADD_FAILURE() << "naming line " << i << " names label " << source.named[i] << " by another stem";
      break;
    }
  return source;
}

TEST(DenseTree, SevenLfSourcesEachLabelDefinedOnceSpreadEvenlyAndEveryOtherLineNamingOne) {
  TempDir dir;
  const std::size_t bytes = 64 << 10, labels = 300;
  bench::generateTree(dir.path(), {bench::TreeShape::Dense, bytes, labels});
  std::set<std::string> texts;
  for (std::size_t k = 0; k < 7; ++k) {
    const std::string text = readBytes(inputPath(dir.path(), k));
    EXPECT_EQ(text.find('\r'), std::string::npos) << "source " << k << " holds a CR";
    const DenseSource source = readDense(text, labels);
    ASSERT_EQ(source.definitionOffsets.size(), labels) << "source " << k;
    // The i-th definition is the first line at or past i times the spacing.
    for (std::size_t i = 0; i < labels; ++i) {
      ASSERT_GE(source.definitionOffsets[i], i * (bytes / labels)) << "definition " << i;
      ASSERT_LT(source.definitionOffsets[i], i * (bytes / labels) + 64) << "definition " << i;
    }
    EXPECT_GE(text.size(), bytes);
    EXPECT_LT(text.size(), bytes + 64);
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 7u) << "sources alike";
}

TEST(DenseTree, StemsDrawnAtRandomAndNamedLabelsDrawnUniformly) {
  const std::size_t labels = 20000;
  const DenseSource source = readDense(bench::denseSource(0, 8 << 20, labels), labels);
  ASSERT_EQ(source.definitionOffsets.size(), labels);
  // Each stem takes about a seventh of the labels, and a label's stem is
  // not its neighbour's any more often than chance makes it.
  std::array<std::size_t, 7> perStem{};
  std::size_t sameAsBefore = 0;
  for (std::size_t i = 0; i < labels; ++i) {
    ++perStem[source.stems[i]];
    sameAsBefore += i > 0 && source.stems[i] == source.stems[i - 1];
  }
  for (std::size_t stem = 0; stem < 7; ++stem) {
    EXPECT_GT(perStem[stem], labels / 7 * 9 / 10) << denseStems[stem];
    EXPECT_LT(perStem[stem], labels / 7 * 11 / 10) << denseStems[stem];
  }
  EXPECT_GT(sameAsBefore, labels / 7 * 8 / 10);
  EXPECT_LT(sameAsBefore, labels / 7 * 12 / 10);
  // Every tenth of the labels, by number, is named by about a tenth of the
  // naming lines, in each half of the source: not only labels defined
  // nearby, nor only those defined before.
  const std::size_t half = source.named.size() / 2;
  for (std::size_t part = 0; part < 2; ++part) {
    std::array<std::size_t, 10> perTenth{};
    for (std::size_t i = part * half; i < (part + 1) * half; ++i) ++perTenth[source.named[i] * 10 / labels];
    for (std::size_t tenth = 0; tenth < 10; ++tenth) {
      EXPECT_GT(perTenth[tenth], half / 10 * 9 / 10) << "half " << part << ", tenth " << tenth;
      EXPECT_LT(perTenth[tenth], half / 10 * 11 / 10) << "half " << part << ", tenth " << tenth;
    }
  }
}

TEST(DenseTree, TheSizesTheBoundsAreSetOn) {
  // Labels a source, MiB a source, and the share of its lines that name a
  // label: about three in four where the labels are dense.
  struct Size {
    std::size_t labels, mib;
    double leastShare, mostShare;
  };
  const Size sizes[] = {
      {20000, 8, 0.93, 0.97}, {80000, 8, 0.74, 0.80}, {320000, 32, 0.74, 0.80}, {1280000, 128, 0.72, 0.80}};
  for (const Size& size : sizes) {
    EXPECT_EQ(bench::denseMiB(size.labels), size.mib) << size.labels;
    const std::size_t bytes = bench::denseMiB(size.labels) << 20;
    const std::string text = bench::denseSource(6, bytes, size.labels);
    // The labels fit: the source stops at its size, within a line of it.
    EXPECT_GE(text.size(), bytes) << size.labels;
    EXPECT_LT(text.size(), bytes + 64) << size.labels;
    const DenseSource source = readDense(text, size.labels);
    const double share = static_cast<double>(source.named.size()) / static_cast<double>(source.lines);
    EXPECT_GT(share, size.leastShare) << size.labels;
    EXPECT_LT(share, size.mostShare) << size.labels;
  }
}

TEST(DenseTree, MoreLabelsThanTheSizeHoldsMakeTheSourceLongerADefinitionEveryOtherLine) {
  const std::size_t labels = 5000;
  const std::string text = bench::denseSource(0, 64 << 10, labels);
  EXPECT_GT(text.size(), std::size_t{64 << 10});
  const DenseSource source = readDense(text, labels);
  ASSERT_EQ(source.definitionLines.size(), labels);
  for (std::size_t i = 0; i < labels; ++i) ASSERT_EQ(source.definitionLines[i], 2 * i);
}

TEST(DenseTree, MergesToTheReferenceBytes) {
  TempDir dir;
  bench::generateTree(dir.path(), {bench::TreeShape::Dense, 16 << 10, 200});
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
  const RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(readBytes(dir / "gmp2.s") == expectedMerge(inputs));
}

TEST(GeneratedTrees, EachGeneratingRunWritesItsShapeOfItsSize) {
  struct Case {
    const char* run;
    bench::TreeShape shape;
  };
  const Case cases[] = {{"--generate", bench::TreeShape::Mixed},
                        {"--generate-named", bench::TreeShape::Named},
                        {"--generate-dense", bench::TreeShape::Dense}};
  for (const Case& c : cases) {
    TempDir written, expected;
    const CommandResult result =
        run("timeout 60 " + quoted(KNIT_BENCH_PATH) + " " + c.run + " " + quoted((written / "tree").string()) + " 1 3000");
    ASSERT_EQ(result.status, 0) << c.run << ": " << result.output;
    bench::generateTree(expected.path(), {c.shape, 1 << 20, 3000});
    for (std::size_t k = 0; k < 7; ++k)
      EXPECT_TRUE(readBytes(inputPath(written / "tree", k)) == readBytes(inputPath(expected.path(), k)))
          << c.run << ", source " << k;
  }
}

}  // namespace
