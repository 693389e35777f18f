// What the command line asks for, and the texts of the answers.
#include "merge/command_line.h"

#include <gtest/gtest.h>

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
      {{"--HELP", "-help", "--versions", "-v", "-V", "--", "help", ""}, true, Request::merge},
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
