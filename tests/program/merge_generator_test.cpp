// Whole merges of generated sources on the fake system, checked against the
// expected merge that the plain rule works out.  The sources go through the
// merge's own path: its definition scan, its numbering of each source's
// labels in file order, its rewriting, and the counter carried from source
// to source; and the merged text, cut into seven sources again, is merged
// once more.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "harness/expected_merge.h"
#include "support/fake_merge.h"

namespace {

using testing_support::expectedMerge;
using testing_support::mergeOnEveryRoute;
using Sources = std::array<std::string, 7>;

// Generated sources whose labels nest, end in shorter labels, hold 'R' and
// digits so that they look like new names, and are placed where a new name
// completes them: a label "LxL" beside "LR12" where "LxL" may be numbered 12,
// and lines that hold "LxL" followed by what turns "LxLR12" into a further
// label.  Labels run from 1 byte to dozens; every byte that matters to the
// rule (word bytes, 'L', 'R', digits, ':', '_', '.', space, TAB, CR, LF,
// bytes of 128 or more) turns up in labels and lines.  Some sources take the
// shapes of the benchmark's hard families instead.
class SourceGenerator {
 public:
  explicit SourceGenerator(std::uint32_t seed) : random_(seed) {}

  Sources sources() {
    Sources made;
    std::int64_t counter = 0;
    for (std::string& text : made) {
      text = source(counter);
      counter += static_cast<std::int64_t>(
          testing_support::definedLabels(testing_support::textLines(text)).size());
    }
    return made;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(0, 99) < percent; }

 private:
  // A byte a label may hold, the ones that make completions most often.
  char labelByte() {
    static constexpr std::string_view bytes = "LLRRRRax_.0123456789:\t \r\xc3\xa9";
    return bytes[static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1))];
  }
  // One of the length classes: 1 byte, up to a word, up to a short
  // stretch of a line, and long ones that cross the line's hash steps.
  std::string label() {
    static constexpr std::array<std::pair<int, int>, 4> classes = {{{1, 1}, {2, 8}, {9, 32}, {33, 80}}};
    const auto [low, high] = classes[static_cast<std::size_t>(pick(0, 9) < 4 ? pick(1, 2) : pick(0, 3))];
    const int length = pick(low, high);
    std::string text = "L";
    while (static_cast<int>(text.size()) < length) text += labelByte();
    return text;
  }
  // A label that a new name of `completed` completes: from one of its
  // 'L's to its end, a mark of a number it may get, and perhaps more.
  std::string completion(const std::string& completed, std::int64_t number) {
    std::vector<std::size_t> starts;
    for (std::size_t j = 0; j < completed.size(); ++j)
      if (completed[j] == 'L') starts.push_back(j);
    std::string text = completed.substr(starts[static_cast<std::size_t>(pick(0, static_cast<int>(starts.size()) - 1))]);
    text += 'R' + std::to_string(number);
    text += tail();
    return text;
  }
  // What may follow a label in a line, or in a completion.
  std::string tail() {
    switch (pick(0, 6)) {
      case 0: return std::string("_").append(1, "ab9L"[pick(0, 3)]);
      case 1: return std::string(".R").append(std::to_string(pick(0, 9)));
      case 2: return std::string("R").append(std::to_string(pick(0, 30)));
      default: return "";
    }
  }
  std::string lineEnd() { return chance(25) ? "\r\n" : "\n"; }
  // A line of bytes and labels: the labels side by side, or among the bytes.
  std::string noise(const std::vector<std::string>& labels) {
    static constexpr std::string_view bytes = "LRx9017_.: \t\r\x80\xff";
    std::string text;
    for (int n = pick(0, 12); n > 0; --n) {
      if (!labels.empty() && chance(50)) text += labels[static_cast<std::size_t>(pick(0, static_cast<int>(labels.size()) - 1))];
      else text += bytes[static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()) - 1))];
    }
    return text;
  }

  // The shapes of the benchmark's hard families, small: a jump table
  // beside one long label holding 'R' and a number that nothing names; the
  // dotted labels L.Z, L.L.Z, ... or the chain L, L.L, ... beside a line
  // L.L.L... longer than all of them, whole or cut into short lines; and
  // "L" defined again and again before such a line, so that its marks are
  // long.  The dot is '.', ',' or '_'.
  std::string familySource(std::int64_t counter) {
    const char dot = ".,_"[pick(0, 2)];
    auto dotted = [&](int ls) {
      std::string text = "L";
      for (int i = 1; i < ls; ++i) text.append(1, dot).append(1, 'L');
      return text;
    };
    const int k = pick(1, 12);
    std::string text;
    switch (pick(0, 3)) {
      case 0: {
        std::string table = "\t.long ";
        for (int i = 0; i < k; ++i) {
          const std::string name = std::string("L").append(std::to_string(i));
          text.append(name).append(":").append(lineEnd());
          table.append(i == 0 ? "" : ",").append(name);
        }
        text.append("LR").append(std::to_string(counter + pick(0, k)));
        text.append(static_cast<std::size_t>(pick(1, 40)), dot).append(":").append(lineEnd());
        return text.append(table).append(lineEnd());
      }
      case 1:
      case 2: {
        const bool chain = chance(50);
        for (int i = 1; i <= k; ++i) text += dotted(i) + (chain ? "" : "Z") + ":" + lineEnd();
        const std::string line = dotted(pick(1, 3 * k + 2));
        if (chance(50)) return text + line + lineEnd();
        for (std::size_t at = 0; at < line.size();) {
          const auto cut = static_cast<std::size_t>(pick(1, 9));
          text += line.substr(at, cut) + lineEnd();
          at += cut;
        }
        return text;
      }
      default:
        for (int i = pick(1, 120); i > 0; --i) text += "L:" + lineEnd();
        return text + dotted(pick(1, 30)) + lineEnd();
    }
  }

  // Labels that new names complete in chains, with their numbers right:
  // each holder is the end of an earlier label from one of its 'L's, the
  // mark of that label's number and perhaps more, so that a reference to the
  // earlier label followed by the holder's rest is completed, its new name
  // perhaps completing a holder of its own (whose start lies past the marks
  // already inside the occurrence).  The numbers follow from the table
  // order, which the holders' lengths change: worked out again until they
  // hold.
  std::string completingSource(std::int64_t counter) {
    struct Definition {
      std::string text;
      int target = -1;      // the label whose mark it holds, or none
      std::size_t ell = 0;  // from which of the target's 'L's
      std::string rest;     // what follows the mark
    };
    std::vector<Definition> definitions;
    for (int n = pick(2, 8), i = 0; i < n; ++i) {
      Definition d;
      if (i > 0 && chance(70)) {
        static constexpr const char* rests[] = {"", "", "_L", ".L", ".Lq", "_x", ":x"};
        d.target = pick(0, i - 1);
        d.ell = static_cast<std::size_t>(pick(0, 3));
        d.rest = rests[pick(0, 6)];
      } else {
        do d.text = label();
        while (testing_support::definedLabels({d.text + ":\n"}) != std::vector<std::string>{d.text});
      }
      definitions.push_back(d);
    }
    for (int round = 0; round < 8; ++round) {
      // The first number of each label, as the table order gives it.
      std::vector<std::string> texts;
      for (auto d = definitions.rbegin(); d != definitions.rend(); ++d) texts.push_back(d->text);
      std::stable_sort(texts.begin(), texts.end(),
                       [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
      std::map<std::string, std::int64_t> numbers;
      for (std::size_t k = 0; k < texts.size(); ++k) numbers.emplace(texts[k], counter + static_cast<std::int64_t>(k));
      bool changed = false;
      for (Definition& d : definitions) {
        if (d.target < 0) continue;
        const std::string& target = definitions[static_cast<std::size_t>(d.target)].text;
        std::vector<std::size_t> ls;
        for (std::size_t j = 0; j < target.size(); ++j)
          if (target[j] == 'L') ls.push_back(j);
        const std::string text =
            target.substr(ls[d.ell % ls.size()]) + "R" + std::to_string(numbers[target]) + d.rest;
        changed |= text != d.text;
        d.text = text;
      }
      if (!changed) break;
    }
    // A reference to a label, followed by the rest of a holder of its mark,
    // and of a holder of that one's, and so on.
    auto reference = [&](int j) {
      std::string text = definitions[static_cast<std::size_t>(j)].text;
      for (;;) {
        std::vector<int> holders;
        for (std::size_t h = 0; h < definitions.size(); ++h)
          if (definitions[h].target == j) holders.push_back(static_cast<int>(h));
        if (holders.empty() || chance(20)) return text;
        j = holders[static_cast<std::size_t>(pick(0, static_cast<int>(holders.size()) - 1))];
        text += definitions[static_cast<std::size_t>(j)].rest;
      }
    };
    std::vector<std::string> lines;
    for (const Definition& d : definitions) lines.push_back(d.text + ":" + lineEnd());
    for (int n = pick(1, 8); n > 0; --n) {
      const int j = pick(0, static_cast<int>(definitions.size()) - 1);
      const std::string line = chance(50) ? "\tjmp " + reference(j) + std::string(1, ";, "[pick(0, 2)])
                                          : "\t.long " + reference(j) + "," + reference(j);
      // Among the definitions, which keep their order.
      lines.insert(lines.begin() + pick(0, static_cast<int>(lines.size())), line + lineEnd());
    }
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
  }

  std::string source(std::int64_t counter) {
    if (chance(10)) return "";
    if (chance(15)) return familySource(counter);
    if (chance(20)) return completingSource(counter);
    std::vector<std::string> lines;
    // Plain labels first, to carry the counter into numbers of two and
    // three digits.
    const int plainLabels = chance(50) ? 0 : pick(1, 40);
    for (int i = 0; i < plainLabels; ++i) lines.push_back(std::string("L").append(std::to_string(i)).append(":").append(lineEnd()));
    // About as many definitions as the source will have: the numbers its
    // labels may get.
    const int count = pick(1, 9);
    const std::int64_t low = counter, high = counter + plainLabels + count + 2;
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
      if (!labels.empty() && chance(50)) {
        labels.push_back(completion(labels[static_cast<std::size_t>(pick(0, static_cast<int>(labels.size()) - 1))],
                                    pick(static_cast<int>(low), static_cast<int>(high))));
      } else {
        labels.push_back(label());
      }
    }
    for (const std::string& l : labels) {
      lines.push_back(l + ":" + (chance(50) ? "\tmovl %eax,%ebx" : "") + lineEnd());
      if (chance(15)) lines.push_back(l + ":" + lineEnd());  // defined twice
    }
    for (int n = pick(1, 12); n > 0; --n) {
      const std::string& l = labels[static_cast<std::size_t>(pick(0, static_cast<int>(labels.size()) - 1))];
      switch (pick(0, 3)) {
        case 0: lines.push_back("\tjmp " + l + tail() + std::string(1, ";,: "[pick(0, 3)]) + lineEnd()); break;
        case 1: lines.push_back(l + tail() + ":" + lineEnd()); break;
        case 2: lines.push_back(noise(labels) + lineEnd()); break;
        default: lines.push_back("\t.long " + l + tail() + "," + l + lineEnd()); break;
      }
    }
    // Definitions and uses in any order; the last line perhaps without an end.
    std::shuffle(lines.begin() + plainLabels, lines.end(), random_);
    std::string text;
    for (const std::string& l : lines) text += l;
    if (chance(20)) text.resize(text.size() - (text.ends_with("\r\n") ? 2 : 1));
    return text;
  }

  std::mt19937 random_;
};

// The merged text cut at line ends into seven sources, as pieces of one
// file moved into the seven of another tree.
Sources cutInSeven(const std::string& merged, SourceGenerator& gen) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < merged.size(); ++i)
    if (merged[i] == '\n') ends.push_back(i + 1);
  std::vector<std::size_t> cuts;
  for (int k = 0; k < 6; ++k)
    cuts.push_back(ends.empty() ? 0 : ends[static_cast<std::size_t>(gen.pick(0, static_cast<int>(ends.size()) - 1))]);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(merged.size());
  Sources pieces;
  std::size_t from = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    pieces[k] = merged.substr(from, cuts[k] - from);
    from = cuts[k];
  }
  return pieces;
}

// Every fourth tree with colliding hashes, so that look-ups meet other
// labels and must tell them apart by their bytes.
std::uint64_t hashBaseFor(std::uint32_t seed) { return seed % 4 == 0 ? 1 : merge::LabelHash::randomBase(); }

std::string shown(const Sources& sources) {
  std::string text;
  for (std::size_t k = 0; k < sources.size(); ++k)
    text.append("--- source ").append(std::to_string(k)).append("\n").append(testing_support::escaped(sources[k])).append("\n");
  return text;
}

// The seeds in four shards of 500, so that the shards run side by side.
class MergeGenerator : public testing::TestWithParam<std::uint32_t> {};

TEST_P(MergeGenerator, GeneratedTreesMergeAsThePlainRuleSaysOnEveryRoute) {
  testing_support::RouteReach reach;
  for (std::uint32_t seed = GetParam(); seed < GetParam() + 500; ++seed) {
    SourceGenerator gen(seed);
    const Sources sources = gen.sources();
    const std::string expected = expectedMerge(sources);
    ASSERT_EQ(mergeOnEveryRoute(sources, expected, hashBaseFor(seed), &reach), "") << "seed " << seed << "\n"
                                                                                  << shown(sources);
    const Sources again = cutInSeven(expected, gen);
    ASSERT_EQ(mergeOnEveryRoute(again, expectedMerge(again), hashBaseFor(seed), &reach), "")
        << "seed " << seed << ", merged again\n" << shown(again);
  }
  EXPECT_EQ(reach.unreached(), "") << "routes that decided no piece while forced";
  EXPECT_GT(reach.readiedLong(), 0u) << "no longer piece of one 'L' decided from its readied key";
}

INSTANTIATE_TEST_SUITE_P(Seeds, MergeGenerator, testing::Values(1u, 501u, 1001u, 1501u));

}  // namespace
