// What the command line asks for, and the texts of the answers.
#include "merge/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using merge::Request;

TEST(RequestOf, TheFirstArgumentThatAsksForATextDecides) {
  struct Case {
    std::vector<const char*> arguments;  // after the program's name
    // Passed in as a value, so the rules of both systems are checked wherever the test runs.
    bool windows;
    Request request;
  };
  // Arguments that ask for nothing are passed over, as "foo" is before --version, and of two
  // requests the earlier wins. The last row holds near misses, wrong in case, dashes or length,
  // which must all fall through to the merge even under the Windows rules.
  const std::vector<Case> cases = {
      {{}, false, Request::merge},
      {{"--help"}, false, Request::help},
      {{"-h"}, false, Request::help},
      {{"--version"}, false, Request::version},
      {{"foo", "--version"}, false, Request::version},
      {{"--version", "--help"}, false, Request::version},
      {{"-h", "--version"}, false, Request::help},
      {{"/?"}, true, Request::help},
      {{"/?"}, false, Request::merge},  // a file name on Linux
      {{"--HELP", "-help", "--versions", "-v", "-V", "--", "help", ""}, true, Request::merge},
  };
  for (const Case& c : cases) {
    // requestOf skips the first element, so each case needs a program name in front of its
    // arguments.
    std::vector<const char*> argv = {"knitsources"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(merge::requestOf(argv, c.windows), c.request) << argv.size() - 1 << " arguments, first "
                                                            << (argv.size() > 1 ? argv[1] : "none");
  }
  const char* onlyName[] = {"knitsources"};
  EXPECT_EQ(merge::requestOf(onlyName, false), Request::merge);
  // An empty list has no first element to skip, so requestOf must cope with a count of zero.
  EXPECT_EQ(merge::requestOf({}, false), Request::merge);  // no name either
}

// The program's own name is whatever its starter chose (exec -a, a link
// named so): it is never read as a request.
TEST(RequestOf, TheProgramsNameIsNoArgument) {
  for (const char* name : {"--help", "-h", "--version", "/?"}) {
    const char* onlyName[] = {name};
    // The Windows rules are on so that "/?" would count as a request if the name were read.
    EXPECT_EQ(merge::requestOf(onlyName, true), Request::merge) << name;
    const char* nameAndVersion[] = {name, "--version"};
    // With --help as the name, reading it would give help; version shows that the name was skipped
    // and the argument after it was not.
    EXPECT_EQ(merge::requestOf(nameAndVersion, true), Request::version) << name;
  }
}

// The usage, line by line; on Windows one line more, for /?.
TEST(Answers, TheUsageText) {
  // The line end is passed in, so a visible "|" stands for it here. The one between --help and
  // --version is part of the text itself.
  const std::string lines =
      "Usage: knitsources|"
      "       knitsources --help | --version|"
      "|"
      "Reads the seven sources gmp-2.0.2\\mpn\\tmp-add_n.s, tmp-addmul_1.s,|"
      "tmp-lshift.s, tmp-mul_1.s, tmp-rshift.s, tmp-sub_n.s and tmp-submul_1.s|"
      "under the current directory, renames their local labels so that none|"
      "collides, and appends the merged text to gmp2.s, which is created if|"
      "missing.  A second run appends a second copy: start from no gmp2.s.|"
      "Prints nothing on success; a failure prints one message, waits for a|"
      "key and exits with status -1.|"
      "|"
      "  -h, --help     show this text and exit|"
      "      --version  show the version and exit|";
  EXPECT_EQ(merge::usageText(false, "|"), lines);
  EXPECT_EQ(merge::usageText(true, "|"), lines + "  /?             the same as --help|");
}

TEST(Answers, EveryLineEndsWithTheLineEndAskedFor) {
  for (const char* end : {"\n", "\r\n"}) {
    for (const std::string& text : {merge::usageText(false, end), merge::usageText(true, end), merge::versionText(end)}) {
      std::string rebuilt;
      std::size_t start = 0;
      // Cuts the text at each line end asked for and gathers the pieces; `start` always sits just
      // past the last line end found. It equals the text's size only if the text finishes with a
      // line end. A bare LF in a CR LF text is no match, so it stays inside a piece and the search
      // below finds it.
      for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + std::string(end).size())
        rebuilt += text.substr(start, at - start) + "|";
      EXPECT_EQ(start, text.size()) << "text after the last line end";
      EXPECT_EQ(rebuilt.find_first_of("\r\n"), std::string::npos) << "a stray line end";
    }
  }
  // Only the first line is pinned down, up to its LF; whatever follows it is left free.
  EXPECT_EQ(merge::versionText("\n").substr(0, merge::versionText("\n").find('\n')), "knitsources " KNIT_VERSION);
}

}  // namespace
