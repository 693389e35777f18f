// The whole merge by the plain rule, as a program of its own: the seven
// sources read from the tree under the current directory, merged by the
// plain renaming and appended to gmp2.s.  Slow on purpose; it is what the
// program is timed against where no input may cost much more than the rule
// written naively (knit_bench --families --against build/bench/knit_plain).
#include <array>
#include <cstdio>
#include <string>

#include "support/expected_merge.h"
#include "support/files.h"

int main() {
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const auto path = testing_support::inputPath(".", k);
    if (!testing_support::fs::exists(path)) {
      std::fprintf(stderr, "knit_plain: %s is missing\n", path.c_str());
      return 1;
    }
    inputs[k] = testing_support::readBytes(path);
  }
  const std::string merged = testing_support::expectedMerge(inputs);
  std::FILE* out = std::fopen("gmp2.s", "ab");
  if (out == nullptr || std::fwrite(merged.data(), 1, merged.size(), out) != merged.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "knit_plain: can't write gmp2.s\n");
    return 1;
  }
  return 0;
}
