// The set of a source's labels: one entry per distinct label, found by its
// bytes whatever its hash, definitions kept in file order.
#include "merge/rename/labels/label_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/rename/labels/label_hash.h"
#include "merge/rename/labels/same_bytes.h"

namespace {

using merge::LabelHash;
using merge::LabelSet;

std::string numbered(std::uint32_t n) {
  std::string label = "L";
  label += std::to_string(n);
  return label;
}

TEST(LabelSet, LabelsThatShareTheirHashAreToldApartByTheirBytes) {
  // With base 1 a hash is the sum of the bytes, so anagrams of more than 8
  // bytes share hash, tag and home slot: one probe chain holds them all.
  LabelSet set(1);
  const std::vector<std::string> anagrams = {"Labcdefghij", "Lbacdefghij", "Lcbadefghij", "Ljihgfedcba"};
  ASSERT_EQ(set.hash().of(anagrams[0]), set.hash().of(anagrams[1]));
  for (const std::string& label : anagrams) set.define(label);
  ASSERT_EQ(set.size(), anagrams.size());
  for (std::uint32_t id = 0; id < anagrams.size(); ++id) {
    EXPECT_EQ(set.label(id), anagrams[id]);
    EXPECT_EQ(set.find(anagrams[id]), id);
  }
  EXPECT_EQ(set.find("Lbcadefghij"), LabelSet::none);  // an anagram never defined
  EXPECT_EQ(set.find("Labcdefghi"), LabelSet::none);   // a prefix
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

// The comparison of short strings by loads that overlap: at every length,
// a difference in any one byte is seen, and no byte past the length is
// read (each string lives in an allocation of its own length, for the
// sanitizer build to watch).
TEST(SameBytes, ADifferenceInAnyOneByteIsSeenAtEveryLength) {
  for (std::size_t count = 0; count <= 40; ++count) {
    std::vector<char> a(count), b(count);
    for (std::size_t i = 0; i < count; ++i) a[i] = b[i] = static_cast<char>('a' + i % 26);
    EXPECT_TRUE(merge::sameBytes(a.data(), b.data(), count)) << count;
    for (std::size_t p = 0; p < count; ++p) {
      b[p] = '#';
      EXPECT_FALSE(merge::sameBytes(a.data(), b.data(), count)) << "length " << count << ", byte " << p;
      b[p] = a[p];
    }
  }
}

}  // namespace
