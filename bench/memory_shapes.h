// The memory shapes: sources whose peak memory the program holds to the
// terms it states, where a block's growth or what an earlier source kept
// could take the peak past them.  Each is run as a whole program and its
// peak printed against the terms.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// What a source asks of the program's memory: its widest line, line end
// included, and its labels as the program finds them (a line that starts
// with `L` and has a colon followed by a non-word byte or the line's end
// defines the bytes before that colon): the distinct ones, their bytes and
// the definitions.
struct SourceCounts {
  std::size_t widestLine = 0;   // W
  std::size_t labels = 0;       // N
  std::size_t labelBytes = 0;   // B
  std::size_t definitions = 0;  // D
};
SourceCounts countSource(std::string_view source);

// The memory the program states for merging one source, in bytes, beside
// that of the process: the line in at most W bytes, the label set
// B + 16 N + 4 D, the index about 16 N + 4 D.  The one place these terms
// are written: change them here when the program's change.
double statedBytes(const SourceCounts& counts);

// The memory the program states for a whole merge, in MiB: the most that
// one of its sources asks, as a finished source's memory is the next
// one's to use, and 16 MiB for the process itself.
double statedMiB(const std::vector<SourceCounts>& sources);

struct MemoryShape {
  const char* name;
  const char* shape;                      // one line for the report
  std::vector<std::string> (*sources)();  // the first of the seven; small ordinary ones follow
};

const std::vector<MemoryShape>& memoryShapes();
const MemoryShape* findMemoryShape(std::string_view name);

// Runs the shapes named (all when `names` is empty) in trees under `root`,
// each run of the program killed after `timeoutSeconds`, and prints each
// one's peak against its terms; a peak over them is marked, not failed.
// Returns whether every run completed.
bool runMemoryShapes(const std::filesystem::path& root, double timeoutSeconds, const std::vector<std::string>& names);

}  // namespace bench
