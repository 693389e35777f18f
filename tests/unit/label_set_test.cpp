// The set of a source's labels: one entry per distinct label, found by its
// bytes whatever its hash, definitions kept in file order.
#include "merge/rename/labels/label_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "harness/families.h"
#include "merge/rename/labels/label_hash.h"
#include "merge/rename/rename.h"
#include "support/fake_system.h"

namespace {

using merge::LabelHash;
using merge::LabelSet;

std::string numbered(std::uint32_t n) {
  std::string label = "L";
  label += std::to_string(n);
  return label;
}

TEST(LabelSet, LabelsThatShareTheirHashAreToldApartByTheirBytes) {
  // With base 1 every label of 9 to 16 bytes has the key 0 (and a longer
  // one the sum of its bytes), so anagrams of more than 8 bytes share key,
  // tag and home slot: one probe chain holds them all.
  LabelSet set(1);
  const std::vector<std::string> anagrams = {"Labcdefghij", "Lbacdefghij", "Lcbadefghij", "Ljihgfedcba"};
  ASSERT_EQ(set.hash().of(anagrams[0]), set.hash().of(anagrams[1]));
  for (const std::string& label : anagrams) set.define(label);
  ASSERT_EQ(set.size(), anagrams.size());
  for (std::uint32_t id = 0; id < anagrams.size(); ++id) {
    EXPECT_EQ(set.label(id), anagrams[id]);
    EXPECT_EQ(set.find(anagrams[id]), id);
    // Placed one after another from their common home, in the order defined.
    EXPECT_EQ(set.probes(anagrams[id]), id + 1u);
  }
  EXPECT_EQ(set.find("Lbcadefghij"), LabelSet::none);  // an anagram never defined
  EXPECT_EQ(set.find("Labcdefghi"), LabelSet::none);   // a prefix
}

TEST(LabelSet, ALabelOfAnotherLengthUnderTheSamePlacedKeyIsNotTaken) {
  // A look-up that meets a label's tag, as a stretch whose placed key
  // collides with it would: the label whose bytes begin with the stretch's
  // but that is longer is never the answer, whatever else the probe finds.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"La", "Lab"}, {"Lab", "La"}, {"Labcdefghi", "Labcdefghij"}, {"Labcdefghijklmnopq", "Labcdefghijklmnopqr"}};
  for (const auto& [stretch, other] : cases) {
    LabelSet set;
    set.define(other);
    set.define(stretch + "x");
    const std::uint64_t placedOther = set.placed(set.hash().of(other), other.size());
    EXPECT_NE(set.findPlaced(stretch.data(), stretch.size(), placedOther), set.find(other)) << stretch;
    EXPECT_EQ(set.findPlaced(other.data(), other.size(), placedOther), set.find(other)) << other;
  }
}

TEST(LabelSet, EachDistinctLabelOnceAndEveryDefinitionInOrder) {
  LabelSet set;
  // Enough labels to grow the table several times, each defined twice.
  for (int round = 0; round < 2; ++round)
    for (std::uint32_t n = 0; n < 5000; ++n) set.define(numbered(n));
  ASSERT_EQ(set.size(), 5000u);
  ASSERT_EQ(set.definitions().size(), 10000u);
  for (std::uint32_t n = 0; n < 5000; ++n) {
    EXPECT_EQ(set.find(numbered(n)), n);
    EXPECT_EQ(set.definitions()[n], n);
    EXPECT_EQ(set.definitions()[5000 + n], n);
  }
  EXPECT_EQ(set.find("L5000"), LabelSet::none);
  EXPECT_EQ(set.longest(), 5u);

  set.clear();
  EXPECT_EQ(set.size(), 0u);
  EXPECT_TRUE(set.definitions().empty());
  EXPECT_EQ(set.find("L1"), LabelSet::none);
  // Shorter than every label before the clear: the longest is its own.
  set.define("Ln");
  EXPECT_EQ(set.find("Ln"), 0u);
  EXPECT_EQ(set.longest(), 2u);
}


TEST(LabelHash, AStretchHashesAsTheSameBytesOnTheirOwn) {
  // Short stretches are keyed straight, long ones from prefix hashes; both
  // must give the key of the label with those bytes.
  const LabelHash hash;
  const std::string alphabet = "L_x9R.\t:";
  std::string line(300, ' ');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>(alphabet[i * 7 % 8] + i % 3);
  std::vector<std::uint64_t> scratch;
  merge::LineHashes hashes(hash, line, scratch);
  for (std::size_t from : {0u, 1u, 7u, 8u, 9u, 100u, 250u})
    for (std::size_t length : {1u, 2u, 7u, 8u, 9u, 16u, 31u, 32u, 33u, 40u, 49u}) {
      if (from + length > line.size()) continue;
      EXPECT_EQ(hashes.of(from, from + length), hash.of(line.substr(from, length))) << from << " " << length;
    }
  // A short stretch at the very end of the line, where a word load does not fit.
  const std::string tail = "Lx";
  EXPECT_EQ(merge::LineHashes(hash, tail, scratch).of(0, 2), hash.of("Lx"));
}

std::string allBytesBut(std::string_view left) {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (left.find(static_cast<char>(b)) == std::string_view::npos) bytes += static_cast<char>(b);
  return bytes;
}

struct Shape {
  const char* what;
  std::function<std::vector<std::string>()> make;
};

// What a placement does with one set: the mean and the longest probe run of
// a look-up of each label, and how many pairs of labels share a tag (the
// low 32 bits of the placed key; a random set of n shares about n^2 / 2^33).
struct Spread {
  double meanProbes = 0;
  std::size_t longestProbes = 0;
  std::size_t sharedTags = 0;
};

Spread spreadOf(const std::vector<std::string>& labels, std::uint64_t base) {
  LabelSet set(base);
  for (const std::string& label : labels) set.define(label);
  EXPECT_EQ(set.size(), labels.size());  // the shape's labels are distinct
  Spread spread;
  std::vector<std::uint32_t> tags;
  for (const std::string& label : labels) {
    const std::size_t probes = set.probes(label);
    spread.meanProbes += static_cast<double>(probes) / static_cast<double>(labels.size());
    spread.longestProbes = std::max(spread.longestProbes, probes);
    tags.push_back(static_cast<std::uint32_t>(set.placed(set.hash().of(label), label.size())));
  }
  std::sort(tags.begin(), tags.end());
  for (std::size_t i = 0, j = 0; i < tags.size(); i = j) {
    for (j = i; j < tags.size() && tags[j] == tags[i]; ++j) {
    }
    spread.sharedTags += (j - i) * (j - i - 1) / 2;
  }
  return spread;
}

std::vector<std::string> randomLabels(std::size_t count, std::size_t length, std::uint64_t seed) {
  std::vector<std::string> labels;
  std::string label(length, 'L');
  for (std::size_t n = 0; n < count; ++n) {
    for (std::size_t i = 1; i < length; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      label[i] = static_cast<char>('a' + (seed >> 33) % 26);
    }
    labels.push_back(label);
  }
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  return labels;
}

TEST(LabelSet, LabelsThatDifferOnlyWhereAWeakKeyingLosesThemProbeAsRandomOnesDo) {
  const std::string any = allBytesBut("\n\r:");  // 253 bytes
  std::string highNibbles;
  for (int top = 0; top < 16; ++top) highNibbles += static_cast<char>(top << 4 | 0x0a);
  const std::vector<Shape> shapes = {
      {"16 bytes, differing only in the top bytes of both halves",
       [&] { return bench::differingOnlyAt(63504, "Labcdef_hijklmn_", {15, 7}, any.substr(0, 252)); }},
      {"9 to 16 bytes, differing only in the top bytes of the first and the last eight",
       [&] {
         std::vector<std::string> all;
         for (std::size_t n = 9; n <= 16; ++n)
           for (std::string& l : bench::differingOnlyAt(8000, std::string("Labcdefghijklmnop").substr(0, n), {n - 1, 7}, any))
             all.push_back(std::move(l));
         return all;
       }},
      {"16 bytes, differing only in the top bit of each byte",
       [&] {
         std::vector<std::string> all;
         for (std::uint32_t bits = 0; bits < (1u << 15); ++bits) {
           std::string label = "Labcdefghijklmno";
           for (int i = 0; i < 15; ++i)
             if (bits >> i & 1) label[static_cast<std::size_t>(i) + 1] = static_cast<char>(label[i + 1u] | 0x80);
           all.push_back(label);
         }
         return all;
       }},
      {"8 bytes, differing only in the top two bytes of the word",
       [&] { return bench::differingOnlyAt(63504, "Labcde__", {7, 6}, any.substr(0, 252)); }},
      {"8 bytes, differing only in the top nibbles of the top four bytes",
       [&] { return bench::differingOnlyAt(65536, "Labc____", {7, 6, 5, 4}, highNibbles); }},
      {"24 bytes, differing only in the top bytes of their words",
       [&] { return bench::differingOnlyAt(63504, "Labcdef_hijklmn_pqrstuv_", {23, 15}, any.substr(0, 252)); }},
      {"numbered, L0 to L63503", [] {
         std::vector<std::string> all;
         for (std::uint32_t n = 0; n < 63504; ++n) all.push_back(numbered(n));
         return all;
       }},
  };
  // Fixed draws, so that the test sees the same keys each time; each shape
  // is held to bounds that a random set of its count meets as well.  A
  // random set of about 64,000 labels in a table at most half full (as these
  // are) visits about 1.5 slots a look-up, at most about 40 in the longest,
  // and shares about half a tag; the old keying of 9 to 16 bytes put the
  // first shape on at most 256 keys, over a hundred slots a look-up.
  constexpr double meanBound = 1.6;
  constexpr std::size_t longestBound = 80, sharedTagsBound = 8;
  for (const std::uint64_t base : {std::uint64_t{2}, std::uint64_t{0x5eed5eed}, LabelHash::prime - 2}) {
    std::set<std::size_t> randomCounts;  // each count's random set checked once
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(testing::Message() << shape.what << ", base " << base);
      const std::vector<std::string> labels = shape.make();
      if (randomCounts.insert(labels.size()).second) {
        const Spread random = spreadOf(randomLabels(labels.size(), 16, base), base);
        EXPECT_LE(random.meanProbes, meanBound);
        EXPECT_LE(random.longestProbes, longestBound);
        EXPECT_LE(random.sharedTags, sharedTagsBound);
      }
      const Spread spread = spreadOf(labels, base);
      EXPECT_LE(spread.meanProbes, meanBound);
      EXPECT_LE(spread.longestProbes, longestBound);
      EXPECT_LE(spread.sharedTags, sharedTagsBound);
    }
  }
}

}  // namespace
