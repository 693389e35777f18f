// The whole merge by the plain rule, as a program of its own: the seven
// sources read from the tree under the current directory, merged by the
// plain renaming and appended to gmp2.s.  Slow on purpose; it is what the
// program is timed against where no input may cost much more than the rule
// written naively (knit_bench --families --against build/bench/knit_plain).
// It takes no argument but --help.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "harness/expected_merge.h"
#include "merge/knit_sources.h"

namespace {

const char usage[] =
    "usage: knit_plain\n"
    "The merge by the plain rule, slow on purpose, for knit_bench --against: in the\n"
    "current directory it reads the seven sources gmp-2.0.2/mpn/tmp-*.s, renames\n"
    "every local label by the plain rule, each pair of the table in turn over each\n"
    "line, and appends the merged text to gmp2.s with CR LF line ends.\n"
    "It exits 0, or 1 after a message when a source is missing or gmp2.s can't be\n"
    "written.  -h, --help: print this and exit.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (argc == 2 && (arg == "--help" || arg == "-h")) {
      std::fputs(usage, stdout);
      return 0;
    }
    std::fprintf(stderr, "knit_plain: takes no argument but --help, not '%s'\n", argv[1]);
    return 2;
  }
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const std::string path = "gmp-2.0.2/mpn/tmp-" + std::string(merge::InputNames[k]);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "knit_plain: %s is missing\n", path.c_str());
      return 1;
    }
    inputs[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string merged = testing_support::expectedMerge(inputs);
  std::FILE* out = std::fopen("gmp2.s", "ab");
  if (out == nullptr || std::fwrite(merged.data(), 1, merged.size(), out) != merged.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "knit_plain: can't write gmp2.s\n");
    return 1;
  }
  return 0;
}
