// The native release: the install step, the tarball and the Debian package
// each hold the program, its man page and its documents, and the program
// they hold merges as the build's does; the man page renders cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "release_support.h"

namespace {

using namespace release_support;

const fs::path buildDir = KNIT_BUILD_DIR;
const fs::path sourceDir = KNIT_SOURCE_DIR;
const std::string version = KNIT_VERSION;

// The packages of the build, made once for the whole suite.
class NativePackages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    packaged = run("cd " + quoted(buildDir.string()) + " && " + quoted(KNIT_CPACK_COMMAND) +
                   " --config CPackConfig.cmake");
  }
  static inline CommandResult packaged;
};

struct Layout {
  const char* what;
  std::vector<std::string> tools;
  // Puts the release into `root` and returns the directory that holds
  // bin/ and share/.
  std::function<fs::path(const fs::path& root)> unpack;
};

std::string debianArchitecture() {
  std::string arch = run("dpkg --print-architecture").output;
  while (!arch.empty() && (arch.back() == '\n' || arch.back() == ' ')) arch.pop_back();
  return arch;
}

fs::path debPackage() { return buildDir / ("knitsources_" + version + "_" + debianArchitecture() + ".deb"); }

TEST_F(NativePackages, EachLayoutHoldsTheProgramItsManPageAndItsDocuments) {
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  const std::vector<Layout> layouts = {
      {"cmake --install", {},
       [](const fs::path& root) {
         CommandResult r = run(quoted(KNIT_CMAKE_COMMAND) + " --install " + quoted(buildDir.string()) +
                               " --prefix " + quoted(root.string()));
         EXPECT_EQ(r.status, 0) << r.output;
         return root;
       }},
      {"tarball", {"tar"},
       [](const fs::path& root) {
         const fs::path tarball = buildDir / ("knitsources-" + version + "-Linux.tar.gz");
         EXPECT_TRUE(fs::exists(tarball)) << tarball;
         CommandResult r = run("tar -xzf " + quoted(tarball.string()) + " -C " + quoted(root.string()));
         EXPECT_EQ(r.status, 0) << r.output;
         return root / ("knitsources-" + version + "-Linux");
       }},
      {"Debian package", {"dpkg-deb", "dpkg-shlibdeps"},
       [](const fs::path& root) {
         EXPECT_TRUE(fs::exists(debPackage())) << debPackage();
         CommandResult r = run("dpkg-deb -x " + quoted(debPackage().string()) + " " + quoted(root.string()));
         EXPECT_EQ(r.status, 0) << r.output;
         return root / "usr";
       }},
  };
  const Merge reference = mergeSampleTree(KNIT_PROGRAM_PATH);
  ASSERT_EQ(reference.status, 0) << reference.output;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    bool missing = false;
    for (const std::string& tool : layout.tools) missing = missing || !haveTool(tool);
    if (missing) continue;  // that package is not made here
    TempDir root;
    const fs::path prefix = layout.unpack(root.path());
    const fs::path program = prefix / "bin" / "knitsources";
    ASSERT_TRUE(fs::exists(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    const Merge merge = mergeSampleTree(program.string());
    EXPECT_EQ(merge.status, 0) << merge.output;
    EXPECT_EQ(merge.merged, reference.merged);
    EXPECT_EQ(readBytes(prefix / "share/man/man1/knitsources.1"), readBytes(buildDir / "knitsources.1"));
    EXPECT_EQ(readBytes(prefix / "share/doc/knitsources/README.md"), readBytes(sourceDir / "README.md"));
    EXPECT_EQ(readBytes(prefix / "share/doc/knitsources/LICENSE"), readBytes(sourceDir / "LICENSE"));
  }
}

TEST_F(NativePackages, TheDebianPackageIsNamedSectionedAndDependsOnWhatTheProgramLinks) {
  if (!haveTool("dpkg-deb") || !haveTool("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg's tools are not installed";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  const std::string deb = quoted(debPackage().string());
  auto field = [&](const std::string& name) {
    std::string value = run("dpkg-deb -f " + deb + " " + name).output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  };
  EXPECT_EQ(field("Package"), "knitsources");
  EXPECT_EQ(field("Version"), version);
  EXPECT_EQ(field("Architecture"), debianArchitecture());
  EXPECT_EQ(field("Section"), "devel");
  // Found by dpkg-shlibdeps from the C and C++ runtimes the program links.
  const std::string depends = field("Depends");
  EXPECT_NE(depends.find("libc6 (>="), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
}

TEST(ManPage, RendersWithoutWarningsAndCarriesTheVersion) {
  const fs::path page = buildDir / "knitsources.1";
  ASSERT_TRUE(fs::exists(page));
  bool checked = false;
  if (haveTool("groff")) {
    CommandResult r = run("groff -man -ww -z " + quoted(page.string()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    checked = true;
  }
  if (haveTool("mandoc")) {
    CommandResult r = run("mandoc -T lint -W warning " + quoted(page.string()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "");
    checked = true;
  }
  if (!checked) GTEST_SKIP() << "neither groff nor mandoc is installed";
  const std::string text = readBytes(page);
  const std::string title = text.substr(0, text.find('\n'));
  EXPECT_NE(title.find("\"knitsources " + version + "\""), std::string::npos) << title;
}

// Every message that the program's sources can stop with, as the page
// reads once rendered.
TEST(ManPage, NamesEveryMessageOfTheProgram) {
  if (!haveTool("groff")) GTEST_SKIP() << "groff is not installed";
  CommandResult rendered = run("groff -man -Tascii -P-cbou -rLL=400n -rHY=0 " +
                               quoted((buildDir / "knitsources.1").string()));
  ASSERT_EQ(rendered.status, 0) << rendered.output;
  std::string page;  // runs of spaces as one, as filling may widen them
  for (char c : rendered.output) {
    if (c == '\n') c = ' ';
    if (c != ' ' || page.empty() || page.back() != ' ') page += c;
  }
  const std::regex message("\"((knitSources|fopen|fclose): [^\"]*|: file not open[^\"]*)\"");
  std::set<std::string> messages;
  for (const auto& entry : fs::recursive_directory_iterator(sourceDir / "src")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string code = readBytes(entry.path());
    for (auto m = std::sregex_iterator(code.begin(), code.end(), message); m != std::sregex_iterator(); ++m) {
      std::string text = (*m)[1];
      while (!text.empty() && text.back() == ' ') text.pop_back();
      messages.insert(text);
    }
  }
  EXPECT_GE(messages.size(), 10u) << "the sources' messages were not found";
  for (const std::string& text : messages) EXPECT_NE(page.find(text), std::string::npos) << text;
}

}  // namespace
