#include "memory_shapes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "harness/families.h"
#include "paired.h"
#include "tree_run.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

constexpr std::size_t KiB = 1 << 10, MiB = 1 << 20;

bool isWordByte(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// A line of `bytes`, its LF included, holding no `L`, so that only the
// line's own room is asked for it.
std::string plainLine(std::size_t bytes) {
  std::string line(bytes, 'x');
  line.front() = '#';
  line.back() = '\n';
  return line;
}

// One line of 64 MiB + 4 KiB: a line just past the size its room doubles
// to, so that the room grows once more at the end.
std::vector<std::string> longLine() { return {plainLine(64 * MiB + 4 * KiB)}; }

// 2^20 + 2^15 labels of 64 bytes, 66 MiB of label bytes, each defined once:
// the label set's blocks just past a power of two, so that their last
// growth comes when they are largest.
std::vector<std::string> labelBytes() {
  constexpr std::size_t count = (std::size_t{1} << 20) + (std::size_t{1} << 15), length = 64, digits = 7;
  std::uint64_t seed = 2024;
  std::string source;
  source.reserve(count * (length + 6));
  for (std::size_t i = 0; i < count; ++i) {
    source += 'L';
    // Lower-case letters, no `L` among them, and the label's number last,
    // so that no two are alike and none begins another.
    for (std::size_t k = 1; k < length - digits; ++k) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      source += static_cast<char>('a' + (seed >> 33) % 26);
    }
    char number[digits + 1];
    std::snprintf(number, sizeof number, "%0*zu", static_cast<int>(digits), i);
    source.append(number, digits);
    source += ":\tnop\n";
  }
  return {source};
}

// 1.7 million labels, then a source with a line of 128 MiB: what the first
// source held is not needed while the second one's line is.
std::vector<std::string> lineAfterLabels() {
  std::string labels;
  labels.reserve(std::size_t{1700000} * 14);
  for (std::size_t i = 0; i < 1700000; ++i) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    labels += 'L';
    labels.append(digits, end);
    labels += ":\tnop\n";
  }
  return {labels, plainLine(128 * MiB)};
}

}  // namespace

SourceCounts countSource(std::string_view source) {
  SourceCounts counts;
  std::unordered_set<std::string_view> labels;
  for (std::size_t start = 0; start < source.size();) {
    std::size_t end = source.find('\n', start);
    end = end == std::string_view::npos ? source.size() : end + 1;
    const std::string_view line = source.substr(start, end - start);
    counts.widestLine = std::max(counts.widestLine, line.size());
    if (line.size() >= 3 && line[0] == 'L') {
      for (std::size_t colon = line.find(':', 1); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
        if (colon + 1 < line.size() && isWordByte(static_cast<unsigned char>(line[colon + 1]))) continue;
        ++counts.definitions;
        if (labels.insert(line.substr(0, colon)).second) counts.labelBytes += colon;
        break;
      }
    }
    start = end;
  }
  counts.labels = labels.size();
  return counts;
}

double statedBytes(const SourceCounts& c) {
  const double w = static_cast<double>(c.widestLine), n = static_cast<double>(c.labels),
               b = static_cast<double>(c.labelBytes), d = static_cast<double>(c.definitions);
  // The label pass holds the line and the label set, and a growing block
  // of the set beside its copy; the second pass the line, the set, what
  // is derived from it and the short labels' slots (at most every label).
  const double line = w, labelSet = b + 16 * n + 4 * d, growing = b + 8 * n + 4 * d;
  const double index = 16 * n + 4 * d, shortSlots = 64 * n / 3;
  return line + labelSet + std::max(growing, index + shortSlots);
}

double statedMiB(const std::vector<SourceCounts>& sources) {
  double most = 0;
  for (const SourceCounts& source : sources) most = std::max(most, statedBytes(source));
  return most / MiB + 16;
}

const std::vector<MemoryShape>& memoryShapes() {
  static const std::vector<MemoryShape> shapes = {
      {"longline", "one line of 64 MiB + 4 KiB", longLine},
      {"labelbytes", "66 MiB of label bytes: 2^20 + 2^15 labels of 64 bytes", labelBytes},
      {"lineafterlabels", "a source of 1.7 million labels, then a source with a line of 128 MiB", lineAfterLabels},
  };
  return shapes;
}

const MemoryShape* findMemoryShape(std::string_view name) {
  for (const MemoryShape& shape : memoryShapes())
    if (name == shape.name) return &shape;
  return nullptr;
}

bool runMemoryShapes(const fs::path& root, double timeoutSeconds, const std::vector<std::string>& names) {
  std::printf("memory shapes: the whole program's peak against the memory it states, the most one source asks\n"
              "(its line W, its label set B + 16 N + 4 D, and the larger of a block growing, B + 8 N + 4 D, and what\n"
              "the second pass derives, 16 N + 4 D and 64 bytes for every three short labels) and 16 MiB; each run\n"
              "killed after "
              "%.0f s\n",
              timeoutSeconds);
  bool completed = true;
  int over = 0;
  for (const MemoryShape& shape : memoryShapes()) {
    if (!names.empty() && std::find(names.begin(), names.end(), shape.name) == names.end()) continue;
    const fs::path tree = root / (std::string("memory-") + shape.name);
    std::vector<SourceCounts> counts;
    {
      // Freed before the fork: a child counts the pages it shares with this
      // process until its exec.
      const std::vector<std::string> sources = shape.sources();
      for (const std::string& source : sources) counts.push_back(countSource(source));
      writeTree(tree, sources);
    }
    const double stated = statedMiB(counts);
    const ChildRun run = runProgram(KNIT_PROGRAM_PATH, tree, timeoutSeconds);
    fs::remove_all(tree);
    std::printf("  %-16s %s\n", shape.name, shape.shape);
    for (std::size_t k = 0; k < counts.size(); ++k)
      std::printf("  %16s source %zu: W %s, N %s, D %s, B %s: %.1f MiB\n", "", k + 1,
                  grouped(counts[k].widestLine).c_str(), grouped(counts[k].labels).c_str(),
                  grouped(counts[k].definitions).c_str(), grouped(counts[k].labelBytes).c_str(),
                  statedBytes(counts[k]) / MiB);
    if (!run.completed()) {
      std::printf("  %16s %s\n", "", run.timedOut ? "timeout" : "FAILED (status or memory limit)");
      completed = false;
      continue;
    }
    const double peak = static_cast<double>(run.peakKiB) / 1024;
    const bool within = peak <= stated;
    over += !within;
    std::printf("  %16s peak %.1f MiB, the terms %.1f MiB: %s (x%.2f)\n", "", peak, stated,
                within ? "within" : "OVER", peak / stated);
    std::fflush(stdout);
  }
  std::printf("memory shapes over their terms: %d\n", over);
  return completed;
}

}  // namespace bench
