// The short labels' slots: the word test eight bytes at a time, the keys
// that stand for a short string's bytes, and the marks the slots hold,
// against what they stand for.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "harness/plain_renaming.h"
#include "merge/rename/rename.h"
#include "merge/rename/rename_rule.h"
#include "merge/rename/short_labels.h"
#include "support/renaming.h"
#include "support/routes.h"

namespace {

using merge::ShortLabels;

bool stops(unsigned char byte) { return !merge::isWordChar(byte) || byte == 'L'; }

// The word's first stop byte, one byte at a time.
int firstStopOneByOne(const unsigned char (&bytes)[8]) {
  for (int i = 0; i < 8; ++i)
    if (stops(bytes[i])) return i;
  return 8;
}

TEST(ShortLabels, TheFirstStopOfEightBytesIsFoundForEveryByteAtEveryPlace) {
  // Every byte at every place, among word bytes next to the edges of the
  // ranges (and one bit from 'L'), and with a stop after it: a borrow or a
  // carry between bytes would show as a stop found too early or too late.
  const std::string fillers = "K0M9aZzAl9Mk";
  for (int place = 0; place < 8; ++place)
    for (int value = 0; value < 256; ++value)
      for (int after = 0; after < 3; ++after) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(fillers[(i + value) % fillers.size()]);
        bytes[place] = static_cast<unsigned char>(value);
        if (after == 1 && place < 7) bytes[7] = 'L';
        if (after == 2 && place < 7) bytes[place + 1] = static_cast<unsigned char>(value ^ 0x80);
        const int found = ShortLabels::firstStop(ShortLabels::loadWord(reinterpret_cast<const char*>(bytes)));
        ASSERT_EQ(found, firstStopOneByOne(bytes)) << "byte " << value << " at " << place << ", case " << after;
      }
}

TEST(ShortLabels, KeysAreTheSameExactlyForTheSameBytesAndReadNoMore) {
  // Each string lies alone in a block of its own size, so that a read past
  // it is seen by the sanitizers.
  std::mt19937 random(11);
  const std::string alphabet = "L0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKMNOPQRSTUVWXYZ";
  auto keyOf = [](const std::string& text) {
    const std::vector<char> alone(text.begin(), text.end());
    return ShortLabels::keyOf(alone.data(), alone.size());
  };
  auto same = [](const ShortLabels::Key& a, const ShortLabels::Key& b) { return a.head == b.head && a.tail == b.tail; };
  for (int round = 0; round < 2000; ++round) {
    const std::size_t count = 1 + round % ShortLabels::longest;
    std::string text(count, 'L');
    for (std::size_t i = 1; i < count; ++i) text[i] = alphabet[random() % alphabet.size()];
    EXPECT_TRUE(same(keyOf(text), keyOf(std::string(text))));
    // One byte changed at each place, and the string one byte shorter or
    // longer: never the same key.
    for (std::size_t i = 0; i < count; ++i) {
      std::string other = text;
      other[i] = other[i] == 'z' ? 'y' : 'z';
      EXPECT_FALSE(same(keyOf(text), keyOf(other))) << text << " and " << other;
    }
    if (count > 1) {
      EXPECT_FALSE(same(keyOf(text), keyOf(text.substr(0, count - 1)))) << text;
    }
    if (count < ShortLabels::longest) {
      EXPECT_FALSE(same(keyOf(text), keyOf(text + "0"))) << text;
    }
  }
}

TEST(ShortLabels, TheMarksTheSlotsHoldAreTheNumbersOfTheFirstPairs) {
  // Numbered from where the marks' digits grow to eight, and past the
  // eight digits that a slot's digits hold, where it holds the pair: each
  // label's line comes out as the plain rule says, the marks put in place
  // and written apart.
  const std::vector<std::string> ordered = {"Lskip12", "Loop7", "L12", "L5", "L"};
  for (const std::int64_t first : {std::int64_t{0}, std::int64_t{9999998}, std::int64_t{99999997}}) {
    merge::Renamer table = testing_support::numberLabels(ordered, first);
    const std::vector<plain::RenamePair> pairs = plain::numberLabels(ordered, first);
    for (const std::string& label : ordered) {
      const std::string line = "\tjnz " + label + "\t# next\n";
      const std::string expected = plain::rewriteLine(line, pairs);
      testing_support::Readied found = testing_support::Readied::generalWay;
      EXPECT_EQ(testing_support::rewrittenReadied(line, table, &found), expected) << first;
      EXPECT_EQ(found, testing_support::Readied::shortPiece) << label;
      EXPECT_EQ(testing_support::rewritten(line, table), expected) << first;
    }
  }
}

TEST(ShortLabels, ZeroPaddedBytesFindNoLabelThatIsNotThere) {
  // Zero-padded, "La" followed by a zero byte would read as "La": a label
  // holding a zero byte is kept out of the slots, so the piece "La" is no
  // label here; nor is "Lb" under "Lb_", which the slots hold.
  const std::vector<std::string> ordered = {std::string("La\0", 3), "Lb_"};
  merge::Renamer table = testing_support::numberLabels(ordered, 0);
  for (const std::string line : {"\tjmp La\n", "\tjmp Lb\n"}) {
    EXPECT_EQ(testing_support::rewrittenReadied(line, table), line);
    EXPECT_EQ(testing_support::rewritten(line, table), line);
  }
  // And a label that holds a zero byte, which the slots leave out, is still
  // found where a line names or defines it, on every way.
  const std::vector<plain::RenamePair> pairs = plain::numberLabels(ordered, 0);
  for (const std::string& line : {std::string("\tjmp La\0\n", 9), std::string("La\0:\tmovl\n", 10)}) {
    const std::string expected = plain::rewriteLine(line, pairs);
    EXPECT_NE(expected, line);
    EXPECT_EQ(testing_support::lineOnEveryRoute(line, table, expected), "");
  }
}

}  // namespace
