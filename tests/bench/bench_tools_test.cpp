// The bench tools' command lines: --help says what a tool does and runs
// nothing, and an argument a tool does not take is refused with a message
// and status 2, before anything runs.
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/files.h"

namespace {

using namespace testing_support;

// Starts the bench programs through the shell and judges them from outside: by exit status, by how
// their output begins, and by whether they left files behind. Both tests go through runAlone,
// which gives each run fresh directories and checks them afterwards; the tests add only the
// arguments and the outcome they expect.
struct Tool {
  const char* name;
  const char* path;
};
// The refusal list below points into this table by index, so a change of order would send its
// arguments to the wrong tool.
const Tool tools[] = {{"knit_bench", KNIT_BENCH_PATH}, {"knit_floor", KNIT_FLOOR_PATH}, {"knit_plain", KNIT_PLAIN_PATH}};

// Runs `tool` with `arguments` in an empty directory, with an empty
// temporary directory of its own, bounded in time; both must stay empty.
CommandResult runAlone(const Tool& tool, const std::string& arguments) {
  TempDir here, scratch;
  // `arguments` goes in unquoted so that the shell splits it into words: "--cpu -1" arrives as
  // two. Input comes from /dev/null, so a tool that reads it meets the end at once instead of
  // waiting. A run cut off after 30 seconds ends with timeout's status 124, which neither test
  // accepts.
  const CommandResult result = run("cd " + quoted(here.path().string()) + " && TMPDIR=" +
                                   quoted(scratch.path().string()) + " timeout 30 " + quoted(tool.path) + " " +
                                   arguments + " </dev/null");
  EXPECT_TRUE(fs::is_empty(here.path())) << tool.name << " " << arguments << " wrote into its directory";
  EXPECT_TRUE(fs::is_empty(scratch.path())) << tool.name << " " << arguments << " made temporary files";
  return result;
}

TEST(BenchTools, HelpSaysWhatEachDoesAndRunsNothing) {
  for (const Tool& tool : tools) {
    for (const char* help : {"--help", "-h"}) {
      const CommandResult result = runAlone(tool, help);
      EXPECT_EQ(result.status, 0) << tool.name << " " << help << ": " << result.output;
      EXPECT_TRUE(result.output.starts_with(std::string("usage: ") + tool.name)) << result.output;
      // A bare usage line would pass the check above; the least length asks for some explanation
      // too.
      EXPECT_GT(result.output.size(), 200u) << tool.name << " says too little: " << result.output;
    }
  }
}

TEST(BenchTools, ArgumentsTheyDoNotTakeAreRefused) {
  // Several entries start out well and go wrong only at a later word, such as "--memory 5 longline
  // nosuchshape": the whole line has to be checked before the first shape is run.
  const std::vector<std::pair<const Tool*, std::string>> refused = {
      {&tools[1], "--bogus"},
      {&tools[1], "gmp-2.0.2"},
      {&tools[2], "--bogus"},
      {&tools[2], "--help extra"},
      {&tools[0], "--bogus"},
      {&tools[0], "--families 5 nosuchfamily"},
      {&tools[0], "8"},
      {&tools[0], "8 many"},
      {&tools[0], "0 20000"},
      {&tools[0], "--named"},
      {&tools[0], "--named 20000 8 9"},
      {&tools[0], "--start-up extra"},
      {&tools[0], "--against"},
      {&tools[0], "--against ./no-such-program"},
      {&tools[0], "--cpu -1"},
      {&tools[0], "--cpu 100000"},
      {&tools[0], "--plot"},
      {&tools[0], "--generate-family nosuchfamily 10 dir"},
      {&tools[0], "--generate dir 1 1 --plot pictures"},
      {&tools[0], "--dense"},
      {&tools[0], "--dense 0"},
      {&tools[0], "--dense many"},
      {&tools[0], "--dense 20000 0"},
      {&tools[0], "--dense 20000 8 9"},
      {&tools[0], "--generate-dense dir 1"},
      {&tools[0], "--generate-dense dir 0 20000"},
      {&tools[0], "--generate-dense dir 1 1 --cpu 0"},
      {&tools[0], "--memory nosuchshape"},
      {&tools[0], "--memory 5 longline nosuchshape"},
      {&tools[0], "--memory longline 5"},
  };
  for (const auto& [tool, arguments] : refused) {
    const CommandResult result = runAlone(*tool, arguments);
    EXPECT_EQ(result.status, 2) << tool->name << " " << arguments << ": " << result.output;
    // A shell may also end with status 2 on an error of its own, so the message must begin with
    // the tool's name to show that the tool itself refused.
    EXPECT_TRUE(result.output.starts_with(std::string(tool->name) + ": ")) << tool->name << " " << arguments
                                                                           << ": " << result.output;
  }
}

}  // namespace
