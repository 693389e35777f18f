#include "harness/families.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "merge/knit_sources.h"

namespace fs = std::filesystem;

namespace bench {

std::vector<std::string> differingOnlyAt(std::size_t count, std::string skeleton, const std::vector<std::size_t>& places,
                                         std::string_view alphabet) {
  std::vector<std::string> labels;
  for (std::size_t n = 0; n < count; ++n) {
    std::size_t rest = n;
    for (std::size_t place : places) {
      skeleton[place] = alphabet[rest % alphabet.size()];
      rest /= alphabet.size();
    }
    labels.push_back(skeleton);
  }
  return labels;
}

namespace {

// A fixed-seed generator, so that every run sees the same bytes.
struct Random {
  std::uint64_t state = 12345;
  std::uint64_t below(std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  }
};

constexpr std::string_view alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string jumpTable(std::size_t labels) {
  std::string text = "\t.long\t";
  for (std::size_t i = 0; i < labels; ++i) {
    text += i ? ",L" : "L";
    text += std::to_string(i);
  }
  text += "\n";
  for (std::size_t i = 0; i < labels; ++i) {
    text += 'L';
    text += std::to_string(i);
    text += ":\tnop\n";
  }
  return text;
}

// One line of K 'L' bytes then ':': one label, and an 'L' at every place.
std::string lineOfLs(std::size_t bytes) { return std::string(bytes, 'L') + ":\n"; }

// A label of many 'L's, defined once and named on 15 more lines.
std::string labelOfLs(std::size_t bytes) {
  const std::string label(bytes / 16, 'L');
  std::string text = label + ":\n";
  for (int i = 0; i < 15; ++i) text += "\tjmp\t" + label + "\n";
  return text;
}

// One random label of a quarter of the source, defined and named 3 times.
std::string longLabel(std::size_t bytes) {
  Random random;
  std::string label = "L";
  while (label.size() < bytes / 4) label += alnum[random.below(alnum.size())];
  std::string text = label + ":\n";
  for (int i = 0; i < 3; ++i) text += "\tjmp\t" + label + "\n";
  return text;
}

// The same label defined on every line.
std::string definedManyTimes(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "L1:\n";
  return text;
}

// Millions of different labels, one definition a line.
std::string manyDistinct(std::size_t bytes) {
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += 'L';
    text += std::to_string(i);
    text += ":\n";
  }
  return text;
}

// One label named over and over on one long line.
std::string longLineOfL1(std::size_t bytes) {
  std::string text = "L1:\n";
  while (text.size() < bytes) text += "L1 ";
  return text + "\n";
}

// L, La, Laa, ... each defined and named on its line.
std::string prefixChain(std::size_t bytes) {
  std::string text, label = "L";
  while (text.size() < bytes) {
    text += label + ":\tjmp\t" + label + "\n";
    label += 'a';
  }
  return text;
}

// L1, L1_1, L1_1_1, ...: each definition line names all the shorter ones,
// which the renaming finds inside it, since '_' ends a name.
std::string nestedLabels(std::size_t bytes) {
  std::string text, names, label = "L1";
  while (text.size() < bytes) {
    text += label + ":\t.long\t" + names + "\n";
    names += (names.empty() ? "" : ",") + label;
    label += "_1";
  }
  return text;
}

// L7, L7_, L7_., L7_._, ...: each label followed by the next byte of a
// longer one, a non-word byte, so that renaming the longest lets every
// shorter one in after it.  Definitions, then lines naming the longest.
std::string continuations(std::size_t bytes) {
  std::string text, label = "L7";
  while (text.size() < bytes / 2) {
    text += label + ":\n";
    label += label.size() % 2 ? '.' : '_';
  }
  label.pop_back();  // the longest one defined
  while (text.size() < bytes) text += "\tjmp\t" + label + "\n";
  return text;
}

// Labels of equal length w in which each new name completes the next
// label: X0 is w 'L's, and X(i+1) is X(i) without its first 1 + digits(i)
// bytes, then 'R' and i, which is what X(i) becomes numbered i.  They are
// defined last first, so that X(i) is the i-th pair of the table, and are
// then named on lines of their own.
std::string completingLabels(std::size_t bytes) {
  const std::size_t width = static_cast<std::size_t>(std::sqrt(2.0 * static_cast<double>(bytes)));
  std::vector<std::string> chain{std::string(width, 'L')};
  for (;;) {
    const std::string& last = chain.back();
    const std::string number = std::to_string(chain.size() - 1);
    const std::size_t cut = 1 + number.size();
    if (last.find_first_not_of('L') <= cut) break;  // the next one would not begin with 'L'
    chain.push_back(last.substr(cut) + "R" + number);
  }
  std::string text;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) text += *it + ":\n";
  while (text.size() < bytes) text += "\tjmp\t" + chain.front() + "\n";
  return text;
}

// Labels "LR<i>_qq..qL" of equal length, the i-th of the table: the new
// name ends in "LR<i>", the label's first bytes, so that a further
// occurrence begins inside it.  Each is named once followed by three of
// those further occurrences.
std::string overlappingLabels(std::size_t bytes) {
  std::size_t count = bytes / 64;
  const std::size_t width = std::to_string(count).size() + 4;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    labels.push_back("LR" + number + "_" + std::string(width - number.size(), 'q') + "L");
  }
  std::string text;
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) text += *it + ":\n";
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& label = labels[i];
    const std::string tail = label.substr(2 + std::to_string(i).size());  // what follows "LR<i>"
    text += "\tjmp\t" + label + tail + tail + tail + "\n";
  }
  return text;
}

// An unkeyed hash of an 8-byte label (one little-endian word), the one the
// label index once placed such labels by, mirrored here so that labels can
// be chosen to collide in it.  The keyed placement of today does not see
// them collide: what the family keeps is a set chosen against a fixed hash.
std::uint64_t indexHash(const std::string& label) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(label[static_cast<std::size_t>(i)]);
  std::uint64_t state = (0x9e3779b97f4a7c15ull ^ word) * 0xbf58476d1ce4e5b9ull;
  state ^= state >> 31;
  std::uint64_t h = (state ^ (std::uint64_t{8} << 56)) * 0x94d049bb133111ebull;
  return h ^ (h >> 29);
}

// `count` labels "L" + 7 letters or digits, each defined and named once in
// another order.  Colliding ones have the top 6 bits of that hash clear, so
// that an index placing them by it would hold one long run of full slots in
// the first 64th of any table; the others are random.
std::string eightByteLabels(std::size_t count, bool colliding) {
  Random random;
  std::vector<std::string> labels;
  std::string label = "L0000000";
  for (std::uint64_t n = 0; labels.size() < count; ++n) {
    if (colliding) {
      for (std::uint64_t rest = n, i = 7; i >= 1; --i, rest /= alnum.size()) label[i] = alnum[rest % alnum.size()];
      if (indexHash(label) >> 58 != 0) continue;
    } else {
      for (std::size_t i = 1; i < 8; ++i) label[i] = alnum[random.below(alnum.size())];
    }
    labels.push_back(label);
  }
  std::string text;
  for (const std::string& l : labels) text += l + ":\n";
  for (std::size_t i = 0; i < count; ++i) text += "\tjnz\t" + labels[(i * 7919) % count] + "\n";
  return text;
}

std::string collidingLabels(std::size_t count) { return eightByteLabels(count, true); }
std::string randomLabels(std::size_t count) { return eightByteLabels(count, false); }

// The bytes a label may hold past its 'L' besides letters and digits: all
// but the line end, the colon that would end the label, and CR and NUL,
// which other tools take for ends of their own.  252 of them.
const std::string& labelBytes() {
  static const std::string bytes = [] {
    std::string all;
    for (int b = 1; b < 256; ++b)
      if (b != '\n' && b != '\r' && b != ':') all += static_cast<char>(b);
    return all;
  }();
  return bytes;
}

// Definitions of `labels`, then one line naming each once, in another order.
std::string definedAndNamed(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& l : labels) text += l + ":\n";
  for (std::size_t i = 0; i < labels.size(); ++i) text += "\tjnz\t" + labels[(i * 7919) % labels.size()] + "\n";
  return text;
}

// 16-byte labels that differ only in their 8th and 16th bytes, the top
// bytes of their two halves as little-endian words (then in the 7th and
// 15th, and so on, past 252 x 252 labels): a keying that weighs each half
// by a multiplication mod 2^64 lets such a difference reach only the top
// bits of the key, so 63,504 of them share at most 256 keys.
std::string sixteenByteTops(std::size_t count) {
  return definedAndNamed(differingOnlyAt(count, "Labcdef_hijklmn_", {15, 7, 14, 6, 13, 5}, labelBytes()));
}

// 16-byte labels of the same shape as sixteenByteTops, drawn at random:
// the 8th and 16th bytes from the same 252, the others letters and digits
// but 'L', as the skeleton holds no second 'L' either, so that the lines
// are decided by the same routes.
std::string sixteenByteRandom(std::size_t count) {
  static constexpr std::string_view noL = "0123456789ABCDEFGHIJKMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  Random random;
  std::vector<std::string> labels;
  std::string label(16, 'L');
  for (std::size_t n = 0; n < count; ++n) {
    for (std::size_t i = 1; i < 16; ++i)
      label[i] = i == 7 || i == 15 ? labelBytes()[random.below(labelBytes().size())] : noL[random.below(noL.size())];
    labels.push_back(label);
  }
  return definedAndNamed(labels);
}

// 8-byte labels that differ only in their last two bytes, the top bits of
// the key, a little-endian word of the bytes (then in the 6th, past 252 x
// 252 labels): to compare with random8.
std::string eightByteTops(std::size_t count) {
  return definedAndNamed(differingOnlyAt(count, "Labcde__", {7, 6, 5}, labelBytes()));
}

// "L.L.L...": `count` 'L's with a '.' between each two.
std::string dottedLs(std::size_t count) {
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) text += i ? ".L" : "L";
  return text;
}

// A one-line jump table and its definitions, and one label "LR1,,,..." of a
// quarter of the source that nothing names: a label holding 'R' and a
// digit, as a new name does, which no line can complete.
std::string longCompletable(std::size_t bytes) {
  std::string label = "LR1";
  label.append(std::max<std::size_t>(bytes / 4, 4) - 3, ',');
  std::string line = "\t.long\t", definitions;
  for (std::size_t i = 0; line.size() + definitions.size() + label.size() < bytes; ++i) {
    const std::string number = std::to_string(i);
    line += i ? ",L" : "L";
    line += number;
    definitions += 'L';
    definitions += number;
    definitions += ":\tnop\n";
  }
  return line + "\n" + definitions + label + ":\n";
}

// Definitions of L, L.L, L.L.L, ..., each followed by `end`, added to
// `text` until it holds `fill` bytes; how many there are.
std::size_t dottedDefinitions(std::string& text, std::size_t fill, std::string_view end) {
  std::size_t count = 0;
  for (std::string label = "L"; text.size() < fill; label += ".L", ++count) text.append(label).append(end).append(":\n");
  return count;
}

// Labels L.Z, L.L.Z, L.L.L.Z, ... filling a quarter of the source (about
// the square root of size/4 of them), then lines "L.L.L..." of `lineBytes`
// that none of them matches, though each 'L' begins a near miss of each.
std::string dottedZ(std::size_t bytes, std::size_t lineBytes) {
  std::string text;
  dottedDefinitions(text, bytes / 4, ".Z");
  while (text.size() < bytes) {
    const std::size_t line = std::min(lineBytes, bytes - text.size());
    text += dottedLs(std::max<std::size_t>(line / 2, 1)) + "\n";
  }
  return text;
}

std::string dottedZOneLine(std::size_t bytes) { return dottedZ(bytes, bytes); }
std::string dottedZInLines(std::size_t bytes) { return dottedZ(bytes, 4096); }

// dotz with its one line ending in ".Lq", where "Lq" is defined and so is
// "LqR<n>", which holds Lq's new name: the piece is decided on the
// completing piece, whose first scan meets every near miss.
std::string dottedZHeld(std::size_t bytes) {
  std::string text;
  const std::size_t labels = dottedDefinitions(text, bytes / 4, ".Z");
  // Lq is the shortest label, so its pair is the last one: labels + 1.
  text += "LqR" + std::to_string(labels + 1) + ":\nLq:\n";
  return text + dottedLs(std::max<std::size_t>((bytes - text.size()) / 2, 1)) + ".Lq\n";
}

// Labels L, L.L, L.L.L, ... filling half the source (about the square root
// of size/2 of them), each a suffix of the next, and one line "L.L.L..."
// that every one of them matches.
std::string dottedChain(std::size_t bytes) {
  std::string text;
  dottedDefinitions(text, bytes / 2, "");
  return text + dottedLs(std::max<std::size_t>((bytes - text.size()) / 2, 1)) + "\n";
}

// dotchain with one more label, "LqR<n>", which holds the new name of "L":
// the line is decided as a completing piece, where every boundary ends a
// whole chain of labels.
std::string dottedChainHeld(std::size_t bytes) {
  std::string text;
  const std::size_t labels = dottedDefinitions(text, bytes / 2, "");
  // "L" is the shortest label, so its pair is the last one: labels.
  text += "LqR" + std::to_string(labels) + ":\n";
  return text + dottedLs(std::max<std::size_t>((bytes - text.size()) / 2, 1)) + "\n";
}

// "L:", one label "LR1,,,..." of size/4 that holds the mark of "L" (its
// pair, the only one, comes before L's), and one line "L,L,L..." of
// size/2: every mark the line gets has a holder as wide as the line is
// long, which no mark can complete.
std::string longHolder(std::size_t bytes) {
  std::string text = "L:\nLR1" + std::string(std::max<std::size_t>(bytes / 4, 1), ',') + ":\n";
  for (std::size_t i = 0; i < bytes / 4; ++i) text += "L,";
  return text + "\n";
}

// "L:", h = size/24 labels "LR<h>,<i>" that each hold the mark of "L" (the
// last pair, h), and one line "L,L,L..." of size/2: every mark the line
// gets has h holders, none of which it can complete.
std::string manyHolders(std::size_t bytes) {
  const std::size_t holders = std::max<std::size_t>(bytes / 24, 1);
  const std::string run = "LR" + std::to_string(holders) + ",";
  std::string text = "L:\n";
  for (std::size_t i = 0; i < holders; ++i) text += run + std::to_string(i) + ":\n";
  for (std::size_t i = 0; i < bytes / 4; ++i) text += "L,";
  return text + "\n";
}

// Two sources: 10,000 "L:", so that the second's numbers have five
// digits; then the chain L, L.L, L.L.L, ... filling a quarter of the
// source, for each chain label a holder "LR<n>" of its own number, and
// one line "L.L.L..." of half the source.  Every mark the line gets is
// held, and its holder follows from the occurrence it is written on.
std::vector<std::string> dottedChainAllHeld(std::size_t bytes) {
  std::string first;
  for (int i = 0; i < 10000; ++i) first += "L:\n";
  std::string text;
  const std::size_t chain = dottedDefinitions(text, bytes / 4, "");
  // Table order: the chain labels of 5 'L's or more (9 bytes or more),
  // longest first; then the holders, of 7 bytes, defined after the chain
  // label of 4 'L's and so before it; then the chain labels of 4, 3, 2, 1.
  // Numbers run on from 10,000.
  const std::size_t longer = chain > 4 ? chain - 4 : 0, shorter = chain - longer;
  for (std::size_t k = 0; k < chain; ++k) {
    const std::size_t pair = k >= 4 ? chain - 1 - k : longer + chain + (shorter - 1 - k);
    text += "LR" + std::to_string(10000 + pair) + ":\n";
  }
  return {first, text + dottedLs(std::max<std::size_t>(bytes / 4, 1)) + "\n"};
}

// Random labels of 40 to 60 bytes that each hold a second 'L' (so the
// automaton is made over all of them, for the one piece of the line),
// eight decoy labels at the eight
// longest lengths (which the automaton leaves out), and one short line
// "L.L.L.L.L": the source is nearly all label bytes, and the automaton's
// memory is what its peak is made of.
std::string automatonLabels(std::size_t bytes) {
  Random random;
  std::string text;
  for (std::size_t length = 61; length <= 68; ++length) text.append(length, 'L').append(":\n");
  while (text.size() < bytes) {
    const std::size_t length = 40 + random.below(21);
    std::string label = "L";
    // Some '.' among them, so that the line's '.'s are label bytes and
    // the line one piece.
    while (label.size() < length) label += random.below(16) == 0 ? '.' : alnum[random.below(alnum.size())];
    label[1 + random.below(length - 1)] = 'L';
    text += label + ":\n";
  }
  return text + "L.L.L.L.L\n";
}

// Two sources: "L:" defined size/16 times (a million times, numbers of
// seven digits, at 16 MiB), then "L:" and one line "L.L.L..." of `bytes`
// in which every 'L' gets that wide number, a line 5 x as long.
std::vector<std::string> wideNumbers(std::size_t bytes) {
  std::string definitions;
  for (std::size_t i = 0; i < bytes / 16; ++i) definitions += "L:\n";
  return {definitions, "L:\n" + dottedLs(bytes / 2) + "\n"};
}

// The families of one source.
template <std::string (*make)(std::size_t)>
std::vector<std::string> alone(std::size_t size) {
  return {make(size)};
}

struct Generator {
  const char* name;
  std::vector<std::string> (*make)(std::size_t);
};
const Generator generators[] = {
    {"jumptable", alone<jumpTable>},
    {"lline", alone<lineOfLs>},
    {"llabel", alone<labelOfLs>},
    {"longlabel", alone<longLabel>},
    {"manydefs", alone<definedManyTimes>},
    {"distinct", alone<manyDistinct>},
    {"longline", alone<longLineOfL1>},
    {"prefix", alone<prefixChain>},
    {"nested", alone<nestedLabels>},
    {"continuation", alone<continuations>},
    {"completes", alone<completingLabels>},
    {"overlaps", alone<overlappingLabels>},
    {"collide", alone<collidingLabels>},
    {"random8", alone<randomLabels>},
    {"tops16", alone<sixteenByteTops>},
    {"random16", alone<sixteenByteRandom>},
    {"tops8", alone<eightByteTops>},
    {"longcompletable", alone<longCompletable>},
    {"dotz", alone<dottedZOneLine>},
    {"dotzlines", alone<dottedZInLines>},
    {"dotzheld", alone<dottedZHeld>},
    {"dotchain", alone<dottedChain>},
    {"dotchainheld", alone<dottedChainHeld>},
    {"widenumbers", wideNumbers},
    {"longholder", alone<longHolder>},
    {"manyholders", alone<manyHolders>},
    {"dotchainallheld", dottedChainAllHeld},
    {"automaton", alone<automatonLabels>},
};

constexpr std::size_t KiB = 1024, MiB = 1024 * 1024;

}  // namespace

const std::vector<Family>& families() {
  // The first sizes are such that a square shows within the time limit on
  // a slow renaming; a fast one goes on to sizes that time well.
  static const std::vector<Family> all = {
      {"jumptable", "labels", 10000, 640000, "one line naming every label (.long L0,...,Lk-1)"},
      {"lline", "bytes", 8 * KiB, 64 * MiB, "a line of K 'L' bytes then ':'"},
      {"llabel", "bytes", 32 * KiB, 64 * MiB, "a label of size/16 'L's named on 15 lines"},
      {"longlabel", "bytes", 128 * KiB, 64 * MiB, "one label of a quarter of the source"},
      {"manydefs", "bytes", 1 * MiB, 64 * MiB, "a file of L1: lines"},
      {"distinct", "bytes", 1 * MiB, 64 * MiB, "L0:, L1:, L2:, ... one a line"},
      {"longline", "bytes", 1 * MiB, 64 * MiB, "one long line of 'L1 ' repeated"},
      {"prefix", "bytes", 1 * MiB, 64 * MiB, "L, La, Laa, ... each defined and named"},
      {"nested", "bytes", 2 * MiB, 64 * MiB, "L1, L1_1, ...: each definition names its prefixes"},
      {"continuation", "bytes", 256 * KiB, 64 * MiB, "L7, L7_, L7_., ...: '_' and '.' continuations"},
      {"completes", "bytes", 16 * KiB, 64 * MiB, "each new name completes the next label"},
      {"overlaps", "bytes", 1 * MiB, 64 * MiB, "new names overlapping a further occurrence"},
      {"collide", "labels", 10000, 2560000, "8-byte labels colliding in an unkeyed hash"},
      {"random8", "labels", 10000, 2560000, "8-byte random labels (to compare with collide)"},
      {"tops16", "labels", 15876, 1016064, "16-byte labels differing only in the top bytes of their halves"},
      {"random16", "labels", 15876, 1016064, "16-byte random labels (to compare with tops16)"},
      {"tops8", "labels", 15876, 1016064, "8-byte labels differing only in their top bytes"},
      {"longcompletable", "bytes", 16 * KiB, 64 * MiB, "a jump table and one unnamed label LR1,,,... of size/4"},
      {"dotz", "bytes", 32 * KiB, 64 * MiB, "L.Z, L.L.Z, ... and one line L.L.L... that none matches"},
      {"dotzlines", "bytes", 32 * KiB, 64 * MiB, "dotz with its line cut into 4 KiB lines"},
      {"dotzheld", "bytes", 32 * KiB, 64 * MiB, "dotz ending in .Lq, whose new name a label LqR... holds"},
      {"dotchain", "bytes", 512 * KiB, 64 * MiB, "L, L.L, L.L.L, ... and one line L.L.L... that all match"},
      {"dotchainheld", "bytes", 32 * KiB, 64 * MiB, "dotchain beside a label LqR... that holds the new name of L"},
      {"widenumbers", "bytes", 1 * MiB, 16 * MiB, "L: size/16 times, then a line L.L.L... renamed 5 x as long"},
      {"longholder", "bytes", 48 * KiB, 64 * MiB, "L, a label LR1,,,... of size/4 holding L's mark, a line L,L,L..."},
      {"manyholders", "bytes", 64 * KiB, 64 * MiB, "L, size/24 labels LR<h>,<i> holding L's mark, a line L,L,L..."},
      {"dotchainallheld", "bytes", 512 * KiB, 64 * MiB, "L, L.L, ... each held by a label LR<n>, a line L.L.L..."},
      {"automaton", "bytes", 512 * KiB, 64 * MiB, "random labels of 40-60 bytes holding a second L: the automaton"},
  };
  return all;
}

const Family* findFamily(std::string_view name) {
  for (const Family& family : families())
    if (name == family.name) return &family;
  return nullptr;
}

std::vector<std::string> familySources(const Family& family, std::size_t size) {
  for (const Generator& generator : generators)
    if (std::string_view(generator.name) == family.name) return generator.make(size);
  return {};
}

void writeTree(const fs::path& dir, const std::vector<std::string>& sources) {
  const fs::path mpn = dir / "gmp-2.0.2" / "mpn";
  fs::create_directories(mpn);
  for (std::size_t k = 0; k < merge::InputNames.size(); ++k) {
    std::ofstream out(mpn / ("tmp-" + std::string(merge::InputNames[k])), std::ios::binary);
    if (k < sources.size()) {
      out << sources[k];
    } else {
      out << "\t.text\nLoop:\tmovl\t(%esi),%eax\n\tdecl\t%ecx\n\tjnz\tLoop\nLend:\tret\n";
    }
  }
}

}  // namespace bench
