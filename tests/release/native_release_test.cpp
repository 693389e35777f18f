// The native release: the install step, the tarball and the Debian package
// each hold the program, its man page, its documents and the sample tree as
// examples, and the program they hold merges as the build's does, the demo
// from those examples too; the man page renders cleanly.  The
// packages are made under a umask that would give group-writable
// directories, pass lintian and hardening-check, carry checksums, and come
// out the same twice under SOURCE_DATE_EPOCH; the source package holds the
// tracked files and builds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <sstream>

#include "release_support.h"

namespace {

using namespace release_support;

const fs::path buildDir = KNIT_BUILD_DIR;
const fs::path sourceDir = KNIT_SOURCE_DIR;
const std::string version = KNIT_VERSION;

std::string pack(const std::string& options = "") {
  return "cd " + quoted(buildDir.string()) + " && " + quoted(KNIT_CPACK_COMMAND) + " --config CPackConfig.cmake" +
         options;
}

// The packages of the build, made once for the whole suite under a umask
// that leaves directories group-writable; the install step runs under it
// too.
class NativePackages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    previousUmask = ::umask(002);
    for (const auto& entry : fs::directory_iterator(buildDir))
      if (entry.path().extension() == ".sha256") fs::remove(entry.path());  // none left from an earlier pack
    packaged = run(pack());
  }
  static void TearDownTestSuite() { ::umask(previousUmask); }
  static inline CommandResult packaged;
  static inline mode_t previousUmask = 022;
};

// The directories under `root` that are not 0755, and the files that are
// neither 0644 nor 0755.
std::vector<std::string> oddModes(const fs::path& root) {
  std::vector<std::string> odd;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    const mode_t mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode) ? mode != 0755 : mode != 0644 && mode != 0755)
      odd.push_back(fs::relative(entry.path(), root).string() + " " + std::to_string(mode));
  }
  return odd;
}

std::string gunzipped(const fs::path& file) { return run("gzip -dc " + quoted(file.string())).output; }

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

TEST_F(NativePackages, EachLayoutHoldsTheProgramItsManPageItsDocumentsAndTheExamples) {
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
    EXPECT_EQ(gunzipped(prefix / "share/man/man1/knitsources.1.gz"), readBytes(buildDir / "knitsources.1"));
    const fs::path doc = prefix / "share/doc/knitsources";
    EXPECT_EQ(readBytes(doc / "README.md"), readBytes(sourceDir / "README.md"));
    EXPECT_EQ(readBytes(doc / "NEWS"), readBytes(sourceDir / "NEWS"));
    EXPECT_EQ(readBytes(doc / "copyright"), readBytes(buildDir / "copyright"));
    EXPECT_EQ(gunzipped(doc / "changelog.gz"), readBytes(buildDir / "changelog"));
    // The sample tree installed as the examples, and the demo run from them.
    for (std::size_t k = 0; k < inputNames().size(); ++k)
      EXPECT_EQ(readBytes(inputPath(doc / "examples", k)), readBytes(inputPath(KNIT_SAMPLE_TREE, k))) << k;
    const Merge demo = mergeTree(program.string(), doc / "examples");
    EXPECT_EQ(demo.status, 0) << demo.output;
    EXPECT_EQ(demo.merged, reference.merged);
    EXPECT_EQ(oddModes(prefix), std::vector<std::string>{});
  }
}

// Debian's copyright format, with the very license text of LICENSE; a
// changelog entry for this version, in Debian's format, first.
TEST(DebianDocuments, TheCopyrightCarriesTheLicenseAndTheChangelogThisVersion) {
  const std::string copyright = readBytes(buildDir / "copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 the knitsources authors\nLicense: Expat\n"), std::string::npos);
  std::string license;  // LICENSE from its first paragraph of terms, as the format indents it
  std::istringstream lines(readBytes(sourceDir / "LICENSE"));
  bool terms = false;
  for (std::string line; std::getline(lines, line);) {
    terms = terms || line.rfind("Permission is hereby granted", 0) == 0;
    if (terms) license += line.empty() ? " .\n" : " " + line + "\n";
  }
  ASSERT_FALSE(license.empty());
  EXPECT_EQ(copyright.substr(copyright.size() - std::min(copyright.size(), license.size())), license);

  const std::string changelog = readBytes(buildDir / "changelog");
  EXPECT_EQ(changelog.rfind("knitsources (" + version + ") unstable; urgency=medium\n\n  * ", 0), 0u) << changelog;
  const std::regex trailer("\n -- [^<\n]+ <[^@>\n]+@[^>\n]+>  (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} [A-Z][a-z]{2} "
                           "[0-9]{4} [0-9]{2}:[0-9]{2}:00 \\+0000\n");
  EXPECT_TRUE(std::regex_search(changelog, trailer)) << changelog;
  if (haveTool("dpkg-parsechangelog")) {
    CommandResult parsed = run("dpkg-parsechangelog -l " + quoted((buildDir / "changelog").string()) + " -S Version");
    EXPECT_EQ(parsed.output, version + "\n");
  }
}

TEST_F(NativePackages, TheDebianPackageIsNamedSectionedAndDependsOnWhatTheProgramLinks) {
  if (!haveTool("dpkg-deb") || !haveTool("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg's tools are not installed";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  const bool shipped = KNIT_SHIPPED_BUILD;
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
  EXPECT_EQ(field("Maintainer"), KNIT_MAINTAINER);
  // Found by dpkg-shlibdeps: the C library alone, as the C++ runtime is
  // linked in.
  if (shipped) {
    EXPECT_EQ(std::regex_replace(field("Depends"), std::regex("\\(>= [0-9.]+\\)"), "(>= N)"), "libc6 (>= N)");
  }
  std::istringstream description(field("Description"));
  for (std::string line; std::getline(description, line);) EXPECT_LE(line.size(), 80u) << line;
}

// lintian as a Debian packager runs it: no error and no warning.
TEST_F(NativePackages, LintianFindsNoErrorOrWarning) {
  if (!haveTool("lintian") || !haveTool("dpkg-shlibdeps")) GTEST_SKIP() << "lintian or dpkg's tools are not installed";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  TempDir scratch;  // lintian leaves a cache folder in TMPDIR behind
  CommandResult r =
      run("TMPDIR=" + quoted(scratch.path().string()) + " lintian --no-cfg " + quoted(debPackage().string()));
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
}

// Position independent, stack protector, FORTIFY, full RELRO and immediate
// binding: the built program and the one in the Debian package.
TEST_F(NativePackages, TheProgramIsHardened) {
  if (!haveTool("hardening-check")) GTEST_SKIP() << "hardening-check (devscripts) is not installed";
  if (!KNIT_SHIPPED_BUILD) GTEST_SKIP() << "a debug or sanitized build is not hardened as a release";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  std::vector<fs::path> programs = {KNIT_PROGRAM_PATH};
  TempDir unpacked;
  if (haveTool("dpkg-deb") && fs::exists(debPackage())) {
    run("dpkg-deb -x " + quoted(debPackage().string()) + " " + quoted(unpacked.path().string()));
    programs.push_back(unpacked / "usr/bin/knitsources");
  }
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.string());
    const std::string report = run("hardening-check " + quoted(program.string())).output;
    for (const char* property : {"Position Independent Executable: yes", "Stack protected: yes",
                                 "Fortify Source functions: yes", "Read-only relocations: yes",
                                 "Immediate binding: yes"})
      EXPECT_NE(report.find(property), std::string::npos) << property << "\n" << report;
  }
}

// Each package has NAME.sha256 beside it, which sha256sum -c accepts.
TEST_F(NativePackages, EachPackageHasAChecksumFile) {
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  std::vector<fs::path> packages = {buildDir / ("knitsources-" + version + "-Linux.tar.gz")};
  if (haveTool("dpkg-shlibdeps")) packages.push_back(debPackage());
  for (const fs::path& package : packages) {
    SCOPED_TRACE(package.filename().string());
    const fs::path sums = package.string() + ".sha256";
    ASSERT_TRUE(fs::exists(sums));
    CommandResult r = run("cd " + quoted(buildDir.string()) + " && sha256sum -c " + quoted(sums.filename().string()));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, package.filename().string() + ": OK\n");
  }
}

// With SOURCE_DATE_EPOCH set, packing again later (so that every staged
// file has a new time) gives the same bytes.
TEST_F(NativePackages, PackagesAreReproducibleUnderSourceDateEpoch) {
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  TempDir first, second;
  for (const TempDir* into : {&first, &second}) {
    if (into == &second) ::sleep(2);
    CommandResult r = run("export SOURCE_DATE_EPOCH=1766361600 && " + pack(" -B " + quoted(into->path().string())));
    ASSERT_EQ(r.status, 0) << r.output;
  }
  std::vector<std::string> names = {"knitsources-" + version + "-Linux.tar.gz"};
  if (haveTool("dpkg-shlibdeps")) names.push_back(debPackage().filename().string());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(first / name));
    EXPECT_TRUE(readBytes(first / name) == readBytes(second / name)) << "the two packages differ";
  }
}

// The source package: exactly the files git tracks, under
// knitsources-VERSION/, small, and enough to build the program.
TEST(SourcePackage, HoldsTheTrackedFilesAndBuilds) {
  if (!haveTool("git") || !fs::exists(sourceDir / ".git")) GTEST_SKIP() << "not a git checkout";
  const fs::path archive = buildDir / ("knitsources-" + version + ".tar.gz");
  fs::remove(archive);
  CommandResult made = run(quoted(KNIT_CMAKE_COMMAND) + " --build " + quoted(buildDir.string()) + " --target package_source");
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_LT(fs::file_size(archive), 4u << 20);

  auto sortedLines = [](const std::string& text, const std::string& prefix) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line.back() != '/') names.push_back(line.substr(prefix.size()));
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string top = "knitsources-" + version + "/";
  const auto packed = sortedLines(run("tar -tzf " + quoted(archive.string())).output, top);
  const auto tracked = sortedLines(run("git -C " + quoted(sourceDir.string()) + " -c core.quotePath=false ls-files").output, "");
  EXPECT_EQ(packed, tracked);

  TempDir unpacked;
  ASSERT_EQ(run("tar -xzf " + quoted(archive.string()) + " -C " + quoted(unpacked.path().string())).status, 0);
  const fs::path tree = unpacked / top, build = unpacked / "build";
  CommandResult built = run(quoted(KNIT_CMAKE_COMMAND) + " -S " + quoted(tree.string()) + " -B " + quoted(build.string()) +
                            " -DBUILD_TESTING=OFF && " + quoted(KNIT_CMAKE_COMMAND) + " --build " +
                            quoted(build.string()) + " -j4 --target knitsources");
  ASSERT_EQ(built.status, 0) << built.output;
  const Merge merge = mergeSampleTree((build / "knitsources").string());
  EXPECT_EQ(merge.status, 0);
  EXPECT_EQ(merge.merged, mergeSampleTree(KNIT_PROGRAM_PATH).merged);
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

// The page as it reads: the options, the warning that a second run
// appends a second copy with the way to start afresh, and a run from a
// script that cannot wait for a key.
TEST(ManPage, WarnsOfASecondCopyAndShowsTheOptionsAndAScript) {
  if (!haveTool("groff")) GTEST_SKIP() << "groff is not installed";
  CommandResult rendered = run("groff -man -Tascii -P-cbou -rLL=400n -rHY=0 " +
                               quoted((buildDir / "knitsources.1").string()));
  ASSERT_EQ(rendered.status, 0) << rendered.output;
  for (const char* says : {"-h, --help", "--version", "second copy", "no longer assembles",
                           "$ rm -f gmp2.s && knitsources", "knitsources </dev/null", "/?"})
    EXPECT_NE(rendered.output.find(says), std::string::npos) << says;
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
