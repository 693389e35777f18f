// The command line of the built program: --help and --version answer on
// standard output, exit 0 and leave every file as it was; an unknown option
// is refused with one line on standard error and status -1; with no
// argument, or any other, it merges as it always did.  Also run against the
// Windows builds under Wine, where /? is help too, '/' begins an option and
// lines end in CR LF.
#include <gtest/gtest.h>
#include <poll.h>

#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

// Runs the program in `dir` with `arguments`, standard input from
// /dev/null, standard output and error into files; `name`, if given, is
// the name it is started under (its argv[0], as exec -a sets it).
RunResult runWith(const fs::path& dir, const std::vector<std::string>& arguments, const char* name = nullptr) {
  TempDir logs;
  std::vector<std::string> words = commandLine();
  words.insert(words.end(), arguments.begin(), arguments.end());
  const pid_t pid = harness::startChild({.dir = dir, .logs = logs.path(), .input = harness::nullInput, .ownSession = true},
                                        [&] { harness::execute(words, name); });
  RunResult result;
  result.status = waitFor(pid);
  result.out = readBytes(logs / "stdout");
  result.err = readBytes(logs / "stderr");
  return result;
}

std::string lineEnd() { return runsWindowsBuild() ? "\r\n" : "\n"; }

// Every file under `dir` with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? readBytes(entry.path()) : "(dir)";
  return files;
}

struct Answer {
  std::vector<std::string> arguments;
  std::string starts;  // the first line of the answer
};

std::vector<Answer> answers() {
  std::vector<Answer> all = {
      {{"--help"}, "Usage: knitsources"},
      {{"-h"}, "Usage: knitsources"},
      {{"--version"}, "knitsources " KNIT_VERSION},
      {{"ignored", "--version", "--help"}, "knitsources " KNIT_VERSION},  // the first request decides
  };
  if (runsWindowsBuild()) all.push_back({{"/?"}, "Usage: knitsources"});
  return all;
}

// In an empty folder and in a tree with an old gmp2.s: the answer, status
// 0, nothing on standard error, and no file made or changed.
TEST(CommandLine, HelpAndVersionAnswerAndTouchNoFile) {
  for (const Answer& a : answers()) {
    for (const bool tree : {false, true}) {
      SCOPED_TRACE(a.arguments.front() + (tree ? " in a tree" : " in an empty folder"));
      TempDir dir;
      if (tree) {
        writeInputs(dir.path(), sampleInputs());
        writeBytes(dir / "gmp2.s", "old\n");
      }
      const auto before = filesUnder(dir.path());
      const RunResult run = runWith(dir.path(), a.arguments);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out.substr(0, a.starts.size() + lineEnd().size()), a.starts + lineEnd());
      EXPECT_EQ(filesUnder(dir.path()), before);
    }
  }
}

// Every line of the answers ends as the platform ends lines, and the
// texts say what they must.
TEST(CommandLine, TheAnswersSayWhatTheProgramReadsAndWritesAndItsLicense) {
  TempDir dir;
  const RunResult helpRun = runWith(dir.path(), {"--help"});
  const RunResult versionRun = runWith(dir.path(), {"--version"});
  for (const RunResult& run : {helpRun, versionRun}) {
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err, "");
  }
  const std::string& help = helpRun.out;
  const std::string& version = versionRun.out;
  for (const std::string& text : {help, version}) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - lineEnd().size()), lineEnd());
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
      EXPECT_EQ(at > 0 && text[at - 1] == '\r', runsWindowsBuild()) << "the line end at " << at;
  }
  for (const char* says : {"gmp-2.0.2\\mpn\\tmp-add_n.s", "tmp-submul_1.s", "gmp2.s", "--version", "--help"})
    EXPECT_NE(help.find(says), std::string::npos) << says;
  EXPECT_EQ(help.find("/?") != std::string::npos, runsWindowsBuild());
  EXPECT_NE(version.find("MIT License"), std::string::npos);
  EXPECT_NE(version.find("Copyright"), std::string::npos);
}

// A mistyped option does not merge: one line on standard error names it
// and points at --help, the status is -1, and no file is made or changed,
// in an empty folder as in a tree with an old gmp2.s.
TEST(CommandLine, AnUnknownOptionIsRefusedAndTouchesNoFile) {
  std::vector<std::vector<std::string>> refused = {
      {"--hepl"}, {"--vers"}, {"-v"}, {"-V"}, {"--verbose"}, {"-x"}, {"-"}, {"--help=1"}, {"-h2"},
      {"--version", "-x"},  // a known option does not save it
  };
  if (runsWindowsBuild()) refused.insert(refused.end(), {{"/help"}, {"/x"}});
  for (const auto& arguments : refused) {
    for (const bool tree : {false, true}) {
      const std::string& word = arguments.back();
      SCOPED_TRACE(word + (tree ? " in a tree" : " in an empty folder"));
      TempDir dir;
      if (tree) {
        writeInputs(dir.path(), sampleInputs());
        writeBytes(dir / "gmp2.s", "old\n");
      }
      const auto before = filesUnder(dir.path());
      const RunResult run = runWith(dir.path(), arguments);
      EXPECT_EQ(run.status, 255);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "knitsources: unknown option '" + word + "'; see knitsources --help" + lineEnd());
      EXPECT_EQ(filesUnder(dir.path()), before);
    }
  }
}

// Arguments that ask for nothing are ignored, and so is every word after
// "--": the merge runs as without them, and a missing source stops it as
// before.
TEST(CommandLine, OtherArgumentsAreIgnored) {
  TempDir plain;
  writeInputs(plain.path(), sampleInputs());
  const RunResult expected = runWith(plain.path(), {});
  ASSERT_EQ(expected.status, 0);
  const std::vector<std::vector<std::string>> ignored = {
      {"foo", "--", "--helpful"}, {"--", "--hepl"}, {"--", "-x", "--help"}, {"tmp-add_n.s", "", "--", "-"},
  };
  for (const auto& arguments : ignored) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
    TempDir withArguments;
    writeInputs(withArguments.path(), sampleInputs());
    const RunResult run = runWith(withArguments.path(), arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(readBytes(withArguments / "gmp2.s"), readBytes(plain / "gmp2.s"));
  }

  TempDir empty;
  const RunResult failed = runWith(empty.path(), {"foo"});
  EXPECT_EQ(failed.status, 255);
  EXPECT_EQ(failed.out, "knitSources: can't open file gmp-2.0.2\\mpn\\tmp-add_n.s");
}

// The name the program is started under is not an argument: named
// "--help" or "--version", it merges.
TEST(CommandLine, TheProgramsOwnNameAsksForNothing) {
  if (commandLine().size() > 1) GTEST_SKIP() << "the program's name is its runner's to give";
  TempDir plain;
  writeInputs(plain.path(), sampleInputs());
  ASSERT_EQ(runWith(plain.path(), {}).status, 0);
  for (const char* name : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    writeInputs(dir.path(), sampleInputs());
    const RunResult run = runWith(dir.path(), {}, name);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, 100), "");
    EXPECT_TRUE(readBytes(dir / "gmp2.s") == readBytes(plain / "gmp2.s")) << "the merge, as without the name";
  }
}

// Windows: a windowed program started from a console without its
// standard handles (cmd's "start /wait" passes none) writes its answer to
// that console.  Here the console is Wine's, on a pseudo-terminal.
TEST(CommandLine, OnWindowsTheAnswerReachesTheConsoleItWasStartedFrom) {
  if (!runsWindowsBuild()) GTEST_SKIP() << "the Windows programs' consoles";
  TempDir dir;
  std::vector<std::string> words = commandLine();
  fs::copy_file(words.back(), dir / "knitsources.exe");
  words.pop_back();  // the runner stays
  for (const char* word : {"cmd", "/c", "start", "/wait", "knitsources.exe", "--version"}) words.push_back(word);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  const pid_t pid = harness::startChild({.terminal = slave, .dir = dir.path()}, [&] { harness::execute(words); });
  std::string shown;
  for (int tries = 0; tries < 3000; ++tries) {  // up to a minute
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) {
      char chunk[256];
      const ssize_t n = ::read(master, chunk, sizeof chunk);
      if (n <= 0) break;  // every process on the terminal has closed it
      shown.append(chunk, static_cast<std::size_t>(n));
    }
    if (shown.find("MIT License.") != std::string::npos) break;
  }
  ::kill(pid, SIGKILL);  // Wine's console may linger
  waitFor(pid);
  ::close(master);
  EXPECT_NE(shown.find("knitsources " KNIT_VERSION), std::string::npos) << shown;
  EXPECT_NE(shown.find("Licensed under the MIT License."), std::string::npos) << shown;
  EXPECT_FALSE(fs::exists(dir / "gmp2.s"));
}

}  // namespace
