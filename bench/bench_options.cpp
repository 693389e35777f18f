/*
 * Turns the command line into a checked Options and holds the help text. Parsing takes two passes:
 * the first pulls out the options that may stand anywhere and keeps every other word in order, the
 * second reads the first kept word as the run and checks the rest against that run's form. Numbers
 * go through one helper, family and memory shape names through their lookups. Whatever does not
 * fit ends the process at once, so a returned Options has passed these checks and the caller
 * handles no error.
 */
#include "bench_options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "harness/child.h"
#include "harness/families.h"
#include "memory_shapes.h"
#include "trees.h"

namespace fs = std::filesystem;

namespace bench {

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to its source. Several numbers restate values set in code and have to
// change with them: 60 seconds and 8 MiB are the defaults in Options, and exit status 2 comes from
// refuse.
const char* const usage =
    "usage: knit_bench [OPTION...] [RUN]\n"
    "Times knitsources, the program built beside it, against the design floor\n"
    "(knit_floor: the merge's own I/O and nothing more) on generated trees, each\n"
    "figure the median of paired runs taking turns on one processor, with the\n"
    "range; and how its time and memory grow on families of hard sources.\n"
    "Trees and outputs are written in a temporary directory (TMPDIR) and removed.\n"
    "\n"
    "RUN, one of:\n"
    "  (none)                     the start-up, the mixed, the named and the dense\n"
    "                             trees, the one-line jump table, and the aims met\n"
    "                             or missed\n"
    "  MIB LABELS                 one mixed tree: 7 sources of MIB MiB, LABELS each\n"
    "  --named LABELS [MIB]       one named tree, LABELS a source, of MIB MiB (8)\n"
    "                             or as long as its labels need\n"
    "  --dense LABELS [MIB]       one dense tree, LABELS a source, of MIB MiB (8 up\n"
    "                             to 80,000 labels, past that 1 for each 10,000)\n"
    "                             or as long as its labels need\n"
    "  --start-up                 only the start-up on the sample tree\n"
    "  --families [SECONDS] [NAME...]\n"
    "                             the families (all, or those named), each run\n"
    "                             killed after SECONDS (60); with no NAME, the\n"
    "                             memory shapes after them\n"
    "  --memory [SECONDS] [NAME...]\n"
    "                             only the memory shapes (all, or those named:\n"
    "                             longline, labelbytes, lineafterlabels), each\n"
    "                             peak against the memory the program states\n"
    "  --all                      the default run, then every family and the\n"
    "                             memory shapes\n"
    "  --generate DIR MIB LABELS  only write a mixed tree into DIR\n"
    "  --generate-named DIR MIB LABELS\n"
    "                             only write a named tree into DIR\n"
    "  --generate-dense DIR MIB LABELS\n"
    "                             only write a dense tree into DIR\n"
    "  --generate-family NAME SIZE DIR\n"
    "                             only write a family's tree into DIR\n"
    "\n"
    "OPTION:\n"
    "  --against PATH             also time another build of the program in the\n"
    "                             same rounds, and mark where this one is slower\n"
    "  --cpu N                    pin the paired runs to processor N (by default\n"
    "                             the idlest one this process may use)\n"
    "  --plot DIR                 draw the figures into DIR/bench-ratio.svg and\n"
    "                             DIR/bench-families.svg with gnuplot (left out,\n"
    "                             with a note, where gnuplot is not installed)\n"
    "  -h, --help                 print this and exit\n"
    "\n"
    "Mixed trees: a quarter of the lines that are not definitions name a label.\n"
    "Named trees: every line that is not a definition names one label.\n"
    "Dense trees: the same in LF sources, labels of seven stems, the sizes the\n"
    "bounds are set on (20,000 and 80,000 labels in 8 MiB, 320,000 in 32 MiB,\n"
    "1,280,000 in 128 MiB).\n"
    "The exit status is 0 when every run completed, whatever aims were missed,\n"
    "1 when a run failed or ran out of time (or --against wrote other bytes),\n"
    "2 for a command line it does not take.\n";

namespace {

// Being noreturn, it lets callers go straight on after a failed check with no return or else. main
// parses before it makes its temporary directory, so exiting here leaves nothing to remove.
[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "knit_bench: %s (knit_bench --help lists what it takes)\n", why.c_str());
  std::exit(2);
}

// A whole positive number, or a refusal naming what it was to be.
std::size_t count(const std::string& text, const char* what) {
  // strtoull sets errno on overflow but never clears it, so an older error would otherwise make a
  // good number look out of range.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // The sign is tested by hand because strtoull accepts "-1" and wraps it to a huge value. The
  // test of *end turns away trailing characters, as in "8x", where parsing stops at the x.
  if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value == 0)
    refuse(std::string(what) + " must be a positive whole number, not '" + text + "'");
  return static_cast<std::size_t>(value);
}

// Tells a time limit from a name, so it answers false where count would refuse. Fractions such as
// "0.5" pass; "0" does not and is then looked up as a name.
bool isNumber(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && value > 0;
}

}  // namespace

Options parseOptions(int argc, char** argv) {
  Options o;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Captures i by reference: taking the value also moves the loop past it. The next word is
    // taken whatever it looks like, so "--plot --all" names a directory called --all.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) refuse(std::string(arg) + " needs " + what);
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      std::fputs(usage, stdout);
      // Acts as soon as it is reached: a bad option before --help is still refused, and words
      // after it are not looked at.
      std::exit(0);
    } else if (arg == "--against") {
      const std::string path = value("a program's path");
      // A child that changes into a tree before its exec, as runChild does, would look up a
      // relative path there instead of where the user typed it.
      o.against = fs::absolute(path).string();
      if (::access(o.against.c_str(), X_OK) != 0) refuse("can't run " + path);
    } else if (arg == "--cpu") {
      const std::string cpu = value("a processor's number");
      // count refuses zero, yet 0 is a valid processor, so it is handled apart.
      o.cpu = cpu == "0" ? 0 : static_cast<int>(count(cpu, "--cpu"));
      if (!harness::cpuAllowed(o.cpu)) refuse("this process may not run on processor " + cpu);
    } else if (arg == "--plot") {
      o.plotDir = fs::absolute(value("a directory")).string();
    } else {
      // Unknown options land here too and are refused below. As the order is kept, "8 --cpu 2
      // 20000" reads as the run "8 20000".
      words.emplace_back(arg);
    }
  }
  const std::string mode = words.empty() ? "" : words[0];
  const std::size_t given = words.size();
  // The bounds include the run's own word: takes(2, 3) means one or two arguments after it.
  auto takes = [&](std::size_t least, std::size_t most, const char* form) {
    if (given < least || given > most) refuse(std::string("the form is ") + form);
  };
  const bool generating =
      mode == "--generate" || mode == "--generate-named" || mode == "--generate-dense" || mode == "--generate-family";
  // main returns from these modes before it uses any of the three, so they would be ignored
  // silently. A cpu of -1 means none was given.
  if (generating && (!o.against.empty() || o.cpu >= 0 || !o.plotDir.empty()))
    refuse(mode + " only writes a tree: it takes no --against, --cpu or --plot");
  if (mode.empty()) {
    o.mode = Mode::Default;
  } else if (mode == "--generate" || mode == "--generate-named" || mode == "--generate-dense") {
    takes(4, 4, (mode + " DIR MIB LABELS").c_str());
    o.mode = mode == "--generate"         ? Mode::Generate
             : mode == "--generate-named" ? Mode::GenerateNamed
                                          : Mode::GenerateDense;
    o.dir = words[1];
    o.mib = count(words[2], "MIB");
    o.labels = count(words[3], "LABELS");
  } else if (mode == "--generate-family") {
    takes(4, 4, "--generate-family NAME SIZE DIR");
    o.mode = Mode::GenerateFamily;
    o.family = words[1];
    // main dereferences the result of findFamily for this name without a test, and relies on this
    // check.
    if (findFamily(o.family) == nullptr) refuse("no family " + o.family);
    o.size = count(words[2], "SIZE");
    o.dir = words[3];
  } else if (mode == "--named" || mode == "--dense") {
    takes(2, 3, (mode + " LABELS [MIB]").c_str());
    o.mode = mode == "--named" ? Mode::OneNamed : Mode::OneDense;
    o.labels = count(words[1], "LABELS");
    // Needs labels set first, and comes before the explicit MIB so that a third word overrides it.
    // For --named without MIB the default of 8 stays.
    if (o.mode == Mode::OneDense) o.mib = denseMiB(o.labels);
    if (given == 3) o.mib = count(words[2], "MIB");
  } else if (mode == "--start-up" || mode == "--all") {
    takes(1, 1, mode == "--all" ? "--all" : "--start-up");
    o.mode = mode == "--all" ? Mode::All : Mode::StartUp;
  } else if (mode == "--families" || mode == "--memory") {
    const bool families = mode == "--families";
    o.mode = families ? Mode::Families : Mode::Memory;
    for (std::size_t i = 1; i < given; ++i) {
      // Only the first word may be the time limit: "--families 30 jumptable" sets 30 seconds and
      // one name, while "--families jumptable 30" is refused with "no family 30". With no names
      // the list stays empty, which means all.
      if (i == 1 && isNumber(words[i])) {
        o.timeout = std::strtod(words[i].c_str(), nullptr);
      } else if (families ? findFamily(words[i]) != nullptr : findMemoryShape(words[i]) != nullptr) {
        o.names.push_back(words[i]);
      } else {
        refuse((families ? "no family " : "no memory shape ") + words[i]);
      }
    }
  } else if (mode[0] != '-' && given == 2) {
    // Here MIB comes before LABELS, the reverse of --named and --dense: "8 20000" is 8 MiB with
    // 20,000 labels.
    o.mode = Mode::OneMixed;
    o.mib = count(words[0], "MIB");
    o.labels = count(words[1], "LABELS");
  } else if (mode[0] == '-') {
    refuse("unknown option " + mode);
  } else {
    // Reached when the first word has no leading dash and the count is not two, as with "8" alone.
    refuse("the form is MIB LABELS");
  }
  return o;
}

}  // namespace bench
