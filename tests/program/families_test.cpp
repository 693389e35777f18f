// The hard sources of the benchmark's families, at sizes the plain
// renaming can still check: the program must write the reference's bytes
// on every one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "harness/families.h"
#include "merge/rename/routes/event_queue.h"
#include "harness/expected_merge.h"
#include "support/fake_merge.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

// Each family at two sizes: its tree written as the benchmark writes it,
// with the seven sources read back.
template <typename Check>
void forEachFamilyTree(Check&& check) {
  for (const bench::Family& family : bench::families()) {
    const bool counted = std::string_view(family.unit) == "labels";
    for (std::size_t size : counted ? std::vector<std::size_t>{40, 150} : std::vector<std::size_t>{700, 4096}) {
      TempDir dir;
      bench::writeTree(dir.path(), bench::familySources(family, size));
      std::array<std::string, 7> inputs;
      for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
      check(family, size, dir, inputs);
    }
  }
}

TEST(Families, EachHardSourceMergesToTheReferenceBytes) {
  forEachFamilyTree([](const bench::Family& family, std::size_t size, const TempDir& dir,
                       const std::array<std::string, 7>& inputs) {
    RunResult run = runIn(dir.path());
    ASSERT_EQ(run.status, 0) << family.name << " " << size << ": " << run.out << run.err;
    ASSERT_EQ(readBytes(dir / "gmp2.s"), expectedMerge(inputs)) << family.name << " at " << size;
  });
}

// The same trees merged in-process on every route, the routes' own
// assertions on, once with a random hash base and once with colliding
// hashes.
TEST(Families, EachHardSourceMergesToTheReferenceBytesOnEveryRoute) {
  RouteReach reach;
  forEachFamilyTree([&](const bench::Family& family, std::size_t size, const TempDir&,
                        const std::array<std::string, 7>& inputs) {
    const std::string expected = expectedMerge(inputs);
    for (const std::uint64_t hashBase : {merge::LabelHash::randomBase(), std::uint64_t{1}})
      ASSERT_EQ(mergeOnEveryRoute(inputs, expected, hashBase, &reach), "")
          << family.name << " at " << size << ", hash base " << hashBase;
  });
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
  EXPECT_GT(reach.readiedLong(), 0u) << "no longer piece of one 'L' decided from its readied key";
}

// Holders a mark completes, each the first source: where what the holder
// holds after the mark is compared with the text (up to the top of a pile,
// or short of it), where its start lies past a pile of the occurrence just
// renamed, and where a label holds its own mark.  Numbers: the first
// source's pairs count from 0, longest label first.
TEST(Families, HoldersCompletedAroundTheMarkAsThePlainRuleSays) {
  struct Case {
    const char* name;
    std::string source;
  };
  const Case cases[] = {
      // LxxxxLb (pair 0) then LbR0_z (pair 1), what follows the mark compared.
      {"after the run", "LxxxxLb:\nLbR0_z:\n\tjmp LxxxxLb_z\n"},
      {"after the run, then a word byte", "LxxxxLb:\nLbR0_z:\n\tjmp LxxxxLb_zq\n"},
      // Y = LaaaaaaaaaaLb_Lz (0) gets its mark first, at the line's end; then
      // X = LaaaaaaaaaaLb (1); the holder of X's mark reaches over Y's mark
      // to the top of its pile, and LbR1_Lz stops at its bottom.
      {"to the top of a pile", "LaaaaaaaaaaLb_Lz:\nLaaaaaaaaaaLb:\nLbR1_LzR0:\nLaaaaaaaaaaLb_Lz\n"},
      {"short of the top of a pile", "LaaaaaaaaaaLb_Lz:\nLaaaaaaaaaaLb:\nLbR1_Lz:\nLaaaaaaaaaaLb_Lz\n"},
      // Y = LyyyyyLxyLc (0), X = LxyLcR0.Lb (1) holding Y's mark, and
      // LcR0.LbR1 (2) holding X's: it begins past the pile of Y's mark.
      {"past a pile of the occurrence", "LyyyyyLxyLc:\nLxyLcR0.Lb:\nLcR0.LbR1:\nLyyyyyLxyLc.Lb\n"},
      // LbR0_Lb (0) holds its own mark: each mark makes a further occurrence.
      {"its own run", "LbR0_Lb:\nLbR0_Lb_Lb\n"},
      // A holder whose only pair comes before the mark's, and one whose bytes
      // before the mark are not the end of the label renamed: never completed.
      {"a pair before the run's", "L:\nLR1,,,,,,:\nL,L,L,L,L,L,\n"},
      {"other bytes before the run", "LxxxxLb:\nLcR0_z:\n\tjmp LxxxxLb_z LxxxxLc_z\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    bench::writeTree(dir.path(), {c.source, "", "", "", "", "", ""});
    std::array<std::string, 7> inputs;
    for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
    RunResult run = runIn(dir.path());
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.out << run.err;
    const std::string expected = expectedMerge(inputs);
    EXPECT_EQ(readBytes(dir / "gmp2.s"), expected) << c.name;
    EXPECT_EQ(mergeOnEveryRoute(inputs, expected, merge::LabelHash::randomBase(), nullptr), "") << c.name;
  }
}

// A line decided by the automaton through nodes of many children: labels
// "L<c>.L" for 40 bytes c (the node of "L" has 40 children, past what is
// scanned one by one), beside eight longer labels of 'L's that leave them
// to the automaton, and one piece that names each of them.
TEST(Families, AutomatonNodesOfManyChildrenAsThePlainRuleSays) {
  const std::string_view bytes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  std::string source, line;
  for (std::size_t length = 20; length < 28; ++length) source += std::string(length, 'L') + ":\n";
  for (char c : bytes) {
    const std::string label = std::string("L") + c + ".L";
    source += label + ":\n";
    line += (line.empty() ? "" : ".") + label;
  }
  source += line + "\n";
  TempDir dir;
  bench::writeTree(dir.path(), {source, "", "", "", "", "", ""});
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(dir.path(), k));
  RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(readBytes(dir / "gmp2.s"), expectedMerge(inputs));
}

// The completing piece's queue past the size where its heap gives way to
// buckets: keys pushed at or after the last taken come out in order, as a
// sorted list of them says, with the same key pushed more than once.
TEST(Families, TheEventQueueTakesKeysInOrderPastItsHeap) {
  struct Item {
    std::uint64_t value;
    std::uint64_t key() const { return value; }
  };
  std::mt19937_64 random(7);
  merge::EventQueue<Item> queue;
  for (int round = 0; round < 2; ++round) {
    queue.clear();
    std::vector<std::uint64_t> waiting, taken, expected;
    std::uint64_t last = 0;
    for (int step = 0; step < 40000; ++step) {
      if (waiting.empty() || random() % 3 != 0) {
        // Near the last key, or far past it in the high bits, as pairs are.
        const std::uint64_t key = last + (random() % 2 ? random() % 64 : (random() % 1000) << 32);
        queue.push({key});
        waiting.push_back(key);
      } else {
        const auto least = std::min_element(waiting.begin(), waiting.end());
        expected.push_back(*least);
        waiting.erase(least);
        last = queue.pop().value;
        taken.push_back(last);
      }
    }
    ASSERT_EQ(taken, expected) << "round " << round;
  }
}

// The widenumbers family past what the plain renaming can check: a million
// definitions of "L" carry the counter to seven digits, so the marks written
// into the dotted line are eight bytes each.  The expected bytes follow from
// the rule by hand: in the first source the last definition takes pair 0,
// numbered 0, and renames every "L"; in the second the one "L" is numbered
// 1,000,000.  The other five sources are empty.
TEST(Families, WideNumbersAtSevenDigits) {
  constexpr std::size_t definitions = 1000000, dots = 1000;
  std::string first, renamedFirst;
  for (std::size_t i = 0; i < definitions; ++i) {
    first += "L:\n";
    renamedFirst += "LR0:\r\n";
  }
  std::string line, renamedLine;
  for (std::size_t i = 0; i < dots; ++i) {
    line += i ? ".L" : "L";
    renamedLine += i ? ".LR1000000" : "LR1000000";
  }
  TempDir dir;
  bench::writeTree(dir.path(), {first, "L:\n" + line + "\n", "", "", "", "", ""});
  RunResult run = runIn(dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ASSERT_TRUE(readBytes(dir / "gmp2.s") == renamedFirst + "LR1000000:\r\n" + renamedLine + "\r\n");
}

}  // namespace
