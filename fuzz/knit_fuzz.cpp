// Feeds arbitrary bytes to the text layer as a source file, then checks:
// the lines come back as the line-end rules split the bytes, each with where
// its first 'L' is; the label scan finds the labels of those lines; and the
// fast renaming writes what the plain renaming writes, line for line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_system.h"
#include "merge/label_scan.h"
#include "merge/rename.h"
#include "support/plain_renaming.h"
#include "textio/console.h"

namespace {

// The lines of `bytes`: each ends after an LF; CR LF counts as one LF.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    line += bytes[i];
    if (bytes[i] == '\n') lines.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void check(bool holds, int line) {
  if (holds) return;
  std::fprintf(stderr, "knit_fuzz: check on line %d failed\n", line);
  std::abort();
}
#define require(holds) check((holds), __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing_support::ScopedFake* scope = new testing_support::ScopedFake();
  testing_support::FakeSystem& fake = scope->fake;
  textio::startRun();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fake.files["src"] = bytes;
  fake.transfers.clear();

  const std::vector<std::string> expected = splitLines(bytes);
  std::vector<std::string> definitions;
  for (const std::string& line : expected)
    if (std::string_view label = merge::definedLabel(line); !label.empty())
      definitions.insert(definitions.begin(), std::string(label));

  textio::TextFile* file = textio::openText("src", textio::modeReadText);
  require(file != nullptr);
  std::vector<std::string> labels = merge::collectLabels(*file);
  if (labels != definitions) {
    std::fprintf(stderr, "labels %zu definitions %zu size %zu\n", labels.size(), definitions.size(), size);
    for (auto& l : labels) std::fprintf(stderr, "L[%s]\n", l.c_str());
    for (auto& l : definitions) std::fprintf(stderr, "D[%s]\n", l.c_str());
  }
  require(labels == definitions);
  require(textio::rewind(*file));

  std::vector<std::string> ordered = merge::orderLabels(labels);
  // The plain renaming costs labels times bytes; keep it quick.
  if (ordered.size() > 200) ordered.resize(200);
  // Now and then base 1, which hashes a stretch by the sum of its bytes, so
  // that labels made of the same bytes collide in the label set.
  merge::RenameTable table = merge::numberLabels(ordered, static_cast<std::int64_t>(size % 97),
                                                 size % 3 == 0 ? 1 : merge::LabelHash::randomBase());
  const std::vector<merge::RenamePair> pairs = plain::numberLabels(ordered, static_cast<std::int64_t>(size % 97));

  std::string line;
  std::size_t n = 0;
  while (!textio::atEnd(*file)) {
    // Read as the merge reads its second pass: told where the first 'L' is.
    const std::size_t firstL = textio::readLineFinding(*file, line, 'L');
    require(n < expected.size() && line == expected[n++]);
    require(firstL == line.find('L'));
    const std::string expectedLine = plain::rewriteLine(line, pairs);
    merge::rewriteLine(line, table, firstL);
    require(line == expectedLine);
  }
  require(n == expected.size());
  require(textio::closeText(*file));
  return 0;
}
