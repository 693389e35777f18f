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
// random changes seldom make: a label that a new name completes (from an
// 'L' of a defined label to its end, 'R', a number it may get, and perhaps
// more), a label holding 'R' and digits that widens what a run can
// complete, and references that put a label before the bytes that spell
// such a completion.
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

#include "fake_system.h"
#include "merge/knit_sources.h"
#include "merge/label_scan.h"
#include "support/expected_merge.h"
#include "support/fake_merge.h"
#include "support/renaming.h"
#include "textio/console.h"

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
  textio::startRun(merge::mergeDriver);
  scope.fake.files["src"] = bytes;
  const std::vector<std::string> expected = testing_support::textLines(bytes);

  textio::TextFile* file = textio::openText("src", textio::modeReadText);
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
  std::string line;
  for (;;) {
    std::string_view body;
    std::size_t firstL = 0;
    textio::BufferedLines buffered(*file, 'L');
    while (buffered.next(body, firstL)) take(std::string(body) + "\n", firstL);
    buffered.done();
    bool ended = false;
    if (textio::nextBufferedLine(*file, body, ended, 'L', firstL)) {
      take(std::string(body) + (ended ? "\n" : ""), firstL);
      continue;
    }
    if (textio::atEnd(*file)) break;
    textio::readLine(*file, line);
    take(line, line.find('L'));
  }
  require(n == expected.size());
  require(textio::closeText(*file));
}

// Bytes cut at line ends into seven sources of about as many lines each.
std::array<std::string, 7> cutInSeven(const std::string& bytes) {
  std::vector<std::size_t> ends = {0};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') ends.push_back(i + 1);
  if (ends.back() != bytes.size()) ends.push_back(bytes.size());
  std::array<std::string, 7> sources;
  const std::size_t lines = ends.size() - 1;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::size_t from = ends[lines * k / 7], to = ends[lines * (k + 1) / 7];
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


std::string addedLine(const std::string& text, std::mt19937& random) {
  auto pick = [&](std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
  };
  static constexpr const char* tails[] = {"", "", "_ab", ".x", "R1", "_L"};
  const std::string tail = tails[pick(0, 5)];
  const std::vector<std::string> labels = testing_support::definedLabels(testing_support::textLines(text));
  if (labels.empty() || pick(0, 3) == 0) {
    // A label holding 'R' and digits, as long as a few to dozens of bytes.
    std::string label = "L";
    for (std::size_t n = pick(0, 40); n > 0; --n) label += "LRx_9"[pick(0, 4)];
    return label + "R" + std::to_string(pick(0, 99)) + tail + ":\n";
  }
  const std::string& label = labels[pick(0, labels.size() - 1)];
  if (pick(0, 1) == 0) return "\tjmp " + label + tail + ";\n";
  std::vector<std::size_t> starts;
  for (std::size_t j = 0; j < label.size(); ++j)
    if (label[j] == 'L') starts.push_back(j);
  // Numbers run over all the definitions of the seven sources.
  return label.substr(starts[pick(0, starts.size() - 1)]) + "R" + std::to_string(pick(0, labels.size() + 2)) + tail +
         ":\n";
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  std::mt19937 random(seed);
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = addedLine(text, random);
  // At the start of a line.
  std::size_t at = std::uniform_int_distribution<std::size_t>(0, size)(random);
  while (at > 0 && text[at - 1] != '\n') --at;
  text.insert(at, line);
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
