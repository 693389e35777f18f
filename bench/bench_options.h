// knit_bench's command line: what to run and with which options, checked
// before anything runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

enum class Mode {
  Default,         // the trees, the jump table and the aims
  OneMixed,        // MIB LABELS
  OneNamed,        // --named LABELS [MIB]
  OneDense,        // --dense LABELS [MIB]
  StartUp,         // --start-up
  Families,        // --families [SECONDS] [NAME...]
  Memory,          // --memory [SECONDS] [NAME...]
  All,             // --all
  Generate,        // --generate DIR MIB LABELS
  GenerateNamed,   // --generate-named DIR MIB LABELS
  GenerateDense,   // --generate-dense DIR MIB LABELS
  GenerateFamily,  // --generate-family NAME SIZE DIR
};

struct Options {
  Mode mode = Mode::Default;
  std::size_t mib = 8, labels = 0, size = 0;
  std::string dir, family;
  double timeout = 60;               // of each family run and each memory shape's
  std::vector<std::string> names;    // the families or memory shapes asked for, all when empty
  std::string against;               // another build, made absolute
  int cpu = -1;                      // the paired runs' processor (-1: the default)
  std::string plotDir;               // where the plots go, made absolute; none when empty
};

// The usage, as --help prints it.
extern const char* const usage;

// Reads the command line.  On --help it prints the usage and exits 0; on
// an argument it does not take it prints why and exits 2.
Options parseOptions(int argc, char** argv);

}  // namespace bench
