// Feeds arbitrary bytes to the merge, then checks:
// - read as one source, as the merge's second pass takes them, the lines
//   come back as the line-end rules split the bytes, each with where its
//   first 'L' is, and the label scan finds the labels of those lines;
// - cut at line ends into seven sources, the bytes merge on the fake system
//   through knitSources, its definition scan, numbering and rewriting, into
//   what the plain rule gives; and so does that output, cut into seven
//   sources and merged once more; each merge runs on every route of the
//   renaming, the facade's own choice and each route forced in turn, with
//   the merge's assertions on.
// Besides libFuzzer's own changes to the bytes, the mutator adds lines that
// random changes seldom make, each for one of the seven sources, with the
// numbers the plain rule gives its labels: a line longer than the text
// layer's buffer, which names labels; a label that a new name
// completes (from an 'L' of a defined label to its end, 'R', that label's
// number, and perhaps more), a label holding 'R' and digits that widens
// what a mark can complete, and references that put a label before the
// bytes that spell such a completion, and the completion of that one, in
// turn.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/fake_system.h"
#include "merge/knit_sources.h"
#include "merge/label_scan.h"
#include "harness/expected_merge.h"
#include "support/fake_merge.h"
#include "harness/plain_renaming.h"
#include "support/renaming.h"
#include "textio/process/process_state.h"

// The fuzzer links the checked merge, whose assertions hold in any build type.
#if defined(NDEBUG) || !defined(_GLIBCXX_ASSERTIONS)
#error "the fuzzer is built with assertions and the standard library's checks on"
#endif

namespace {

void check(bool holds, int line) {
  if (holds) return;
  std::fprintf(stderr, "knit_fuzz: check on line %d failed\n", line);
  std::abort();
}
#define require(holds) check((holds), __LINE__)

// The lines of one source as the text layer reads them, and its labels.
void checkReading(const std::string& bytes) {
  testing_support::ScopedFake scope;
  textio::startProcess(merge::mergeDriver);
  scope.fake.files["src"] = bytes;
  const std::vector<std::string> expected = testing_support::textLines(bytes);

  textio::Reader* file = textio::openText("src", textio::modeReadText);
  require(file != nullptr);
  require(testing_support::collectLabels(*file) == testing_support::definedLabels(expected));
  require(textio::rewind(*file));
  std::size_t n = 0;
  auto take = [&](const std::string& line, std::size_t firstL) {
    require(n < expected.size() && line == expected[n++]);
    require(firstL == line.find('L'));
  };
  // As the merge's second pass takes them: the buffer's lines in turn, then
  // the line the buffer does not end, then a line too long for it.
  require(textio::forEachLine(*file, 'L', [&](std::string_view body, bool ended, std::size_t firstL, std::size_t secondL) {
    take(std::string(body) + (ended ? "\n" : ""), firstL);
    require(secondL == (firstL == std::string_view::npos ? firstL : body.find('L', firstL + 1)));
  }));
  require(n == expected.size());
  require(textio::closeText(*file));
}

// Where each line of the bytes begins, and where the last one ends.
std::vector<std::size_t> lineStarts(const std::string& bytes) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') starts.push_back(i + 1);
  if (starts.back() != bytes.size()) starts.push_back(bytes.size());
  return starts;
}

// Bytes cut at line ends into seven sources of about as many lines each.
std::array<std::string, 7> cutInSeven(const std::string& bytes) {
  const std::vector<std::size_t> starts = lineStarts(bytes);
  std::array<std::string, 7> sources;
  const std::size_t lines = starts.size() - 1;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::size_t from = starts[lines * k / 7], to = starts[lines * (k + 1) / 7];
    sources[k] = bytes.substr(from, to - from);
  }
  return sources;
}

// A whole merge on every route against the plain rule; now and then with
// hash base 1, which hashes a stretch by the sum of its bytes, so that
// labels made of the same bytes collide in the label set.  A route that
// parts from the rule is named, with the line where it does.
std::string checkMerge(const std::array<std::string, 7>& sources, bool colliding) {
  const std::string expected = testing_support::expectedMerge(sources);
  const std::string differences =
      testing_support::mergeOnEveryRoute(sources, expected, colliding ? 1 : merge::LabelHash::randomBase());
  if (!differences.empty()) std::fprintf(stderr, "knit_fuzz: %s", differences.c_str());
  require(differences.empty());
  return expected;
}


// A source's labels with the numbers of their first pairs, as the plain
// rule numbers them from `counter`.
struct Numbered {
  std::string label;
  std::int64_t number;
};
std::vector<Numbered> numberedLabels(const std::string& source, std::int64_t& counter) {
  const std::vector<std::string> labels = testing_support::definedLabels(testing_support::textLines(source));
  const std::vector<plain::RenamePair> pairs = plain::numberLabels(plain::orderLabels(labels), counter);
  std::vector<Numbered> numbered;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const std::string& label = pairs[k].oldName;
    if (std::none_of(numbered.begin(), numbered.end(), [&](const Numbered& n) { return n.label == label; }))
      numbered.push_back({label, counter + static_cast<std::int64_t>(k)});
  }
  counter += static_cast<std::int64_t>(labels.size());
  return numbered;
}

// The rest of a label of `labels` that the new name of `completed` (numbered
// `number`) completes, from one of its 'L's: the bytes the label has after
// the mark.  Empty where no label is so made.
std::string restOfAHolder(const std::vector<Numbered>& labels, const std::string& completed, std::int64_t number,
                          std::mt19937& random, std::int64_t& holderNumber, std::string& holder) {
  std::vector<std::pair<const Numbered*, std::size_t>> found;  // the holder, and where its rest begins
  const std::string run = "R" + std::to_string(number);
  for (const Numbered& h : labels)
    for (std::size_t j = completed.find('L'); j != std::string::npos; j = completed.find('L', j + 1)) {
      const std::string head = completed.substr(j) + run;
      if (h.label.size() > head.size() && h.label.compare(0, head.size(), head) == 0 &&
          !plain::isWordChar(static_cast<unsigned char>(h.label[head.size()])))
        found.emplace_back(&h, head.size());
    }
  if (found.empty()) return "";
  const auto& [h, rest] = found[std::uniform_int_distribution<std::size_t>(0, found.size() - 1)(random)];
  holderNumber = h->number;
  holder = h->label;
  return h->label.substr(rest);
}

// A line that random changes seldom make, for a source whose labels are
// `labels`.
std::string addedLine(const std::vector<Numbered>& labels, std::mt19937& random) {
  auto pick = [&](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  static constexpr const char* tails[] = {"", "", "_ab", ".x", "R1", "_L", ".L"};
  const std::string tail = tails[pick(0, 6)];
  if (pick(0, 23) == 0) {
    // A line longer than the text layer's buffer, naming labels, which the
    // line loop reads out whole.
    std::string line = "\tjmp ";
    for (const std::size_t length = 4097 + pick(0, 600); line.size() < length;)
      line += (labels.empty() ? std::string("Lx") : labels[pick(0, labels.size() - 1)].label) + ",";
    return line + tail + "\n";
  }
  if (labels.empty() || pick(0, 3) == 0) {
    // A label holding 'R' and digits, as long as a few to dozens of bytes.
    std::string label = "L";
    for (std::size_t n = pick(0, 40); n > 0; --n) label += "LRx_9"[pick(0, 4)];
    return label + "R" + std::to_string(pick(0, 99)) + tail + ":\n";
  }
  const Numbered& chosen = labels[pick(0, labels.size() - 1)];
  switch (pick(0, 2)) {
    case 0: return "\tjmp " + chosen.label + tail + ";\n";
    case 1: {
      // A reference that the new names complete in turn: the label, then the
      // rest of a label its new name completes, and of one that label's
      // new name completes, and so on.
      std::string text = chosen.label, completed = chosen.label;
      std::int64_t number = chosen.number;
      for (int depth = 0; depth < 4; ++depth) {
        std::string holder;
        const std::string rest = restOfAHolder(labels, completed, number, random, number, holder);
        if (holder.empty()) break;
        text += rest;
        completed = holder;
      }
      return "\tjmp " + text + tail + ";\n";
    }
    default: {
      // A label the new name of `chosen` completes, from one of its 'L's.
      std::vector<std::size_t> starts;
      for (std::size_t j = 0; j < chosen.label.size(); ++j)
        if (chosen.label[j] == 'L') starts.push_back(j);
      return chosen.label.substr(starts[pick(0, starts.size() - 1)]) + "R" + std::to_string(chosen.number) + tail +
             ":\n";
    }
  }
}

// The labels, with their numbers, of the source of the seven that holds
// the line beginning at `at`.
std::vector<Numbered> labelsAround(const std::string& bytes, std::size_t at) {
  const std::array<std::string, 7> sources = cutInSeven(bytes);
  std::int64_t counter = 0;
  std::size_t from = 0;
  std::vector<Numbered> labels;
  for (const std::string& source : sources) {
    labels = numberedLabels(source, counter);
    from += source.size();
    if (at < from) break;
  }
  return labels;
}

// The bytes with lines put in at `at` that the new names complete in a
// chain: a label that the new name of `first` completes (from one of its
// 'L's, its mark, and perhaps more), one that the new name of that label
// completes, and so on, `links` long, each with the number the rule gives;
// and a reference to `first` followed by the rest of each in turn, which
// they all complete.  The lines change the numbers they must hold (their
// lengths place them in the table order), so they are made again until the
// numbers hold.
std::string withCompletionChain(const std::string& bytes, std::size_t at, const std::string& first,
                                std::size_t links, std::mt19937& random) {
  static constexpr const char* rests[] = {"", "", "_L", ".L", ".Lq", "_x", ":x"};
  std::vector<std::size_t> ells;
  std::vector<std::string> restOf;
  for (std::size_t i = 0; i < links; ++i) {
    ells.push_back(random() % 4);
    restOf.emplace_back(rests[random() % 7]);
  }
  std::vector<std::string> holders(links);
  std::vector<Numbered> labels = labelsAround(bytes, at);
  std::string made = bytes;
  for (int round = 0; round < 8; ++round) {
    bool changed = false;
    std::string completed = first;
    for (std::size_t i = 0; i < links; ++i) {
      const auto numbered = std::find_if(labels.begin(), labels.end(), [&](const Numbered& n) { return n.label == completed; });
      const std::int64_t number = numbered == labels.end() ? 0 : numbered->number;
      std::vector<std::size_t> ls;
      for (std::size_t j = 0; j < completed.size(); ++j)
        if (completed[j] == 'L') ls.push_back(j);
      const std::string holder = completed.substr(ls[ells[i] % ls.size()]) + "R" + std::to_string(number) + restOf[i];
      changed |= holder != holders[i];
      holders[i] = completed = holder;
    }
    std::string lines, reference = first;
    for (std::size_t i = 0; i < links; ++i) {
      lines += holders[i] + ":\n";
      reference += restOf[i];
    }
    made = bytes;
    made.insert(at, lines + "\tjmp " + reference + ";\n");
    if (!changed) break;
    labels = labelsAround(made, at);
  }
  return made;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::mt19937 random(seed);
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::string text(reinterpret_cast<const char*>(data), size);
  // Lines for one of the seven sources, in the middle of its lines, with
  // the numbers its labels have now.
  const std::vector<std::size_t> starts = lineStarts(text);
  const std::size_t lines = starts.size() - 1;
  const std::size_t k = random() % 7;
  const std::size_t at = starts[(lines * k / 7 + lines * (k + 1) / 7) / 2];
  const std::vector<Numbered> labels = labelsAround(text, at);
  if (!labels.empty() && random() % 3 == 0) {
    const std::string& first = labels[random() % labels.size()].label;
    text = withCompletionChain(text, at, first, 1 + random() % 3, random);
  } else {
    text.insert(at, addedLine(labels, random));
  }
  if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The plain rule costs labels times bytes: beyond this it is too slow to
  // keep the search going.
  if (size > 16384) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  checkReading(bytes);
  const std::string merged = checkMerge(cutInSeven(bytes), size % 3 == 0);
  checkMerge(cutInSeven(merged), size % 3 == 1);
  return 0;
}
