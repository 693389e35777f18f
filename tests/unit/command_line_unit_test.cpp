// What the command line asks for, and the texts of the answers.
#include "merge/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using merge::Request;

TEST(RequestOf, TheFirstArgumentThatAsksForATextDecides) {
  struct Case {
    std::vector<const char*> arguments;  // after the program's name
    bool windows;
    Request request;
  };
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
      {{"help", "", "C:\\gmp\\gmp2.s", "tmp-add_n.s"}, true, Request::merge},  // paths dropped on it
      {{"--", "--help"}, false, Request::merge},
      {{"--", "--hepl", "-x", "/x"}, true, Request::merge},
      {{"--version", "--", "--hepl"}, false, Request::version},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"knitsources"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(merge::requestOf(argv, c.windows), c.request) << argv.size() - 1 << " arguments, first "
                                                            << (argv.size() > 1 ? argv[1] : "none");
  }
  const char* onlyName[] = {"knitsources"};
  EXPECT_EQ(merge::requestOf(onlyName, false), Request::merge);
  EXPECT_EQ(merge::requestOf({}, false), Request::merge);  // no name either
}

// A word that looks like an option and is none refuses the command line,
// wherever it stands before "--", and is the one named.
TEST(RequestOf, AnUnknownOptionIsRefusedAndNamed) {
  struct Case {
    std::vector<const char*> arguments;
    bool windows;
    const char* unknown;
  };
  std::vector<Case> cases;
  for (const bool windows : {false, true}) {
    for (const char* word : {"--hepl", "--vers", "-v", "-V", "--verbose", "-x", "-", "--help=1", "-h2", "--HELP",
                             "-help", "---", "--versions"}) {
      cases.push_back({{word}, windows, word});
      cases.push_back({{"--help", word}, windows, word});  // a known option first does not save it
      cases.push_back({{"path", word, "--", "-y"}, windows, word});
    }
    cases.push_back({{"-x", "--bad"}, windows, "-x"});  // the first is named
  }
  for (const char* word : {"/help", "/x", "/", "/??"}) cases.push_back({{word}, true, word});
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"knitsources"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(std::string(c.arguments.front()) + (c.windows ? " on Windows" : ""));
    EXPECT_EQ(merge::requestOf(argv, c.windows), Request::refused);
    EXPECT_EQ(merge::unknownOption(argv, c.windows), c.unknown);
  }
  for (const char* word : {"/help", "/x", "/"}) {
    const std::vector<const char*> argv = {"knitsources", word};
    EXPECT_EQ(merge::requestOf(argv, false), Request::merge) << word << " is a path on Linux";
    EXPECT_EQ(merge::unknownOption(argv, false), "");
  }
}

TEST(Answers, TheRefusalIsOneLineNamingTheOptionAndPointingAtHelp) {
  EXPECT_EQ(merge::refusalText("--hepl", "\n"), "knitsources: unknown option '--hepl'; see knitsources --help\n");
}

// The failure status as the shells show it: a POSIX shell 255, cmd -1.
TEST(Answers, TheUsageGivesTheStatusAsTheShellShowsIt) {
  EXPECT_NE(merge::usageText(false, "\n").find("exits with status 255."), std::string::npos);
  EXPECT_EQ(merge::usageText(false, "\n").find("-1"), std::string::npos);
  EXPECT_NE(merge::usageText(true, "\r\n").find("exits with status -1."), std::string::npos);
}

// The program's own name is whatever its starter chose (exec -a, a link
// named so): it is never read as a request.
TEST(RequestOf, TheProgramsNameIsNoArgument) {
  for (const char* name : {"--help", "-h", "--version", "/?"}) {
    const char* onlyName[] = {name};
    EXPECT_EQ(merge::requestOf(onlyName, true), Request::merge) << name;
    const char* nameAndVersion[] = {name, "--version"};
    EXPECT_EQ(merge::requestOf(nameAndVersion, true), Request::version) << name;
  }
}

// The usage, line by line; on Windows the status as cmd shows it and one
// line more, for /?.
TEST(Answers, TheUsageText) {
  auto usage = [](const char* status, const char* windowsLine) {
    return std::string(
               "Usage: knitsources|"
               "       knitsources --help | --version|"
               "|"
               "Reads the seven sources gmp-2.0.2\\mpn\\tmp-add_n.s, tmp-addmul_1.s,|"
               "tmp-lshift.s, tmp-mul_1.s, tmp-rshift.s, tmp-sub_n.s and tmp-submul_1.s|"
               "under the current directory, renames their local labels so that none|"
               "collides, and appends the merged text to gmp2.s, which is created if|"
               "missing.  A second run appends a second copy: start from no gmp2.s.|"
               "Prints nothing on success; a failure leaves gmp2.s as it was, prints|"
               "one message, waits for a key and exits with status ") +
           status +
           ".||"
           "  -h, --help     show this text and exit|" +
           windowsLine +
           "      --version  show the version and exit|"
           "      --         ends the options: the arguments after it are ignored|"
           "|"
           "Any other option is refused; other arguments are ignored.|";
  };
  EXPECT_EQ(merge::usageText(false, "|"), usage("255", ""));
  EXPECT_EQ(merge::usageText(true, "|"), usage("-1", "  /?             the same as --help|"));
}

TEST(Answers, EveryLineEndsWithTheLineEndAskedFor) {
  for (const char* end : {"\n", "\r\n"}) {
    for (const std::string& text : {merge::usageText(false, end), merge::usageText(true, end), merge::versionText(end)}) {
      std::string rebuilt;
      std::size_t start = 0;
      for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + std::string(end).size())
        rebuilt += text.substr(start, at - start) + "|";
      EXPECT_EQ(start, text.size()) << "text after the last line end";
      EXPECT_EQ(rebuilt.find_first_of("\r\n"), std::string::npos) << "a stray line end";
    }
  }
  EXPECT_EQ(merge::versionText("\n").substr(0, merge::versionText("\n").find('\n')), "knitsources " KNIT_VERSION);
}

}  // namespace
