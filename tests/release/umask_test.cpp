// The release does not depend on the umask of whoever checks out, installs
// or packs: under umask 022, 002, 027 and 077 (with SOURCE_DATE_EPOCH) the
// install tree, the tarball, the Debian package and the source package come
// out the same, with directories 0755 and files 0644 or 0755.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "release_support.h"

namespace {

using namespace release_support;

const fs::path buildDir = KNIT_BUILD_DIR;
const fs::path sourceDir = KNIT_SOURCE_DIR;
const std::string version = KNIT_VERSION;

// Runs with the process's umask set to `mask`, and puts the old one back.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t previous_;
};

std::string octal(mode_t mode) {
  std::ostringstream text;
  text << std::oct << mode;
  return text.str();
}

// Every entry under `root`, a line each: its path, its mode, and for a
// file its size and a hash of its bytes.
std::string treeListing(const fs::path& root) {
  std::vector<std::string> lines;
  struct stat top;
  if (::stat(root.c_str(), &top) == 0) lines.push_back(". " + octal(top.st_mode & 07777));
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::string line = fs::relative(entry.path(), root).string() + " " + octal(st.st_mode & 07777);
    if (S_ISREG(st.st_mode)) line += " " + std::to_string(st.st_size) + " " + std::to_string(std::hash<std::string>{}(readBytes(entry.path())));
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string listing;
  for (const std::string& line : lines) listing += line + "\n";
  return listing;
}

// The lines of a `tar -tv` or `ar tv` listing whose mode is not that of a
// directory 0755 or a file 0644 or 0755.
std::vector<std::string> oddArchiveModes(const std::string& listing) {
  std::vector<std::string> odd;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::string mode = line.substr(0, line.find(' '));
    if (mode != "drwxr-xr-x" && mode != "-rw-r--r--" && mode != "-rwxr-xr-x" && mode != "rw-r--r--")
      odd.push_back(line);
  }
  return odd;
}

struct Release {
  std::string installTree;                        // treeListing of the install
  std::string stagedTree;                         // and of one under DESTDIR, from its usr/ on
  std::map<std::string, std::string> packages;    // name: bytes
};

// The release made under `mask` in `dir`: installed, packed, and the source
// package packed from a clone of `commit` checked out under the same umask.
Release releaseUnder(mode_t mask, const fs::path& dir, const std::string& commit) {
  UmaskScope scope(mask);
  Release release;
  const std::string epoch = "SOURCE_DATE_EPOCH=1766361600 ";
  const fs::path prefix = dir / "install";  // made by the install
  CommandResult installed = run(quoted(KNIT_CMAKE_COMMAND) + " --install " + quoted(buildDir.string()) +
                                " --prefix " + quoted(prefix.string()));
  EXPECT_EQ(installed.status, 0) << installed.output;
  release.installTree = treeListing(prefix);
  // As a distribution's packaging installs: into a staging folder.
  const fs::path staging = dir / "destdir";
  CommandResult staged = run("DESTDIR=" + quoted(staging.string()) + " " + quoted(KNIT_CMAKE_COMMAND) +
                             " --install " + quoted(buildDir.string()) + " --prefix /usr/local");
  EXPECT_EQ(staged.status, 0) << staged.output;
  release.stagedTree = treeListing(staging / "usr");

  const fs::path packages = dir / "packages";
  CommandResult packed = run("cd " + quoted(buildDir.string()) + " && " + epoch + quoted(KNIT_CPACK_COMMAND) +
                             " --config CPackConfig.cmake -B " + quoted(packages.string()));
  EXPECT_EQ(packed.status, 0) << packed.output;

  if (!commit.empty()) {
    const fs::path clone = dir / "clone", stage = dir / "stage";
    CommandResult cloned = run("git clone -q --no-hardlinks --no-checkout " + quoted(sourceDir.string()) + " " +
                               quoted(clone.string()) + " && git -C " + quoted(clone.string()) + " checkout -q " + commit);
    EXPECT_EQ(cloned.status, 0) << cloned.output;
    // The build's source package configuration, made from the clone.
    writeBytes(dir / "source-config.cmake",
               "include(\"" + (buildDir / "CPackSourceConfig.cmake").string() + "\")\n"
               "set(CPACK_KNIT_SOURCE_DIR \"" + clone.string() + "\")\n"
               "set(CPACK_KNIT_SOURCE_STAGE \"" + stage.string() + "\")\n"
               "set(CPACK_INSTALLED_DIRECTORIES \"" + stage.string() + ";/\")\n");
    CommandResult source = run(epoch + quoted(KNIT_CPACK_COMMAND) + " --config " +
                               quoted((dir / "source-config.cmake").string()) + " -B " + quoted(packages.string()));
    EXPECT_EQ(source.status, 0) << source.output;
  }
  for (const auto& entry : fs::directory_iterator(packages))
    if (entry.is_regular_file()) release.packages[entry.path().filename().string()] = readBytes(entry.path());
  return release;
}

TEST(Umask, TheInstallTreeAndEveryPackageAreTheSameUnderEveryUmask) {
  // Every source package from the same commit, whatever is committed
  // meanwhile.
  std::string commit;
  if (haveTool("git") && fs::exists(sourceDir / ".git")) {
    commit = run("git -C " + quoted(sourceDir.string()) + " rev-parse HEAD").output;
    commit.erase(commit.find_last_not_of("\n") + 1);
  }
  TempDir scratch;
  const fs::path first = scratch / "022";
  const Release reference = releaseUnder(022, first, commit);
  std::vector<std::string> expected = {"knitsources-" + version + "-Linux.tar.gz"};
  if (haveTool("dpkg-shlibdeps")) {
    std::string architecture = run("dpkg --print-architecture").output;
    architecture.erase(architecture.find_last_not_of("\n") + 1);
    expected.push_back("knitsources_" + version + "_" + architecture + ".deb");
  }
  if (!commit.empty()) expected.push_back("knitsources-" + version + ".tar.gz");
  for (const std::string& name : expected) EXPECT_EQ(reference.packages.count(name), 1u) << name;

  // What the 022 release holds has the modes it should.
  std::istringstream tree(reference.installTree + reference.stagedTree);
  for (std::string line; std::getline(tree, line);) {
    std::istringstream fields(line);
    std::string path, mode, size;
    fields >> path >> mode >> size;
    EXPECT_TRUE(size.empty() ? mode == "755" : mode == "644" || mode == "755") << line;
  }
  for (const auto& [name, bytes] : reference.packages) {
    SCOPED_TRACE(name);
    const fs::path package = first / "packages" / name;
    if (name.ends_with(".tar.gz")) {
      EXPECT_EQ(oddArchiveModes(run("tar -tvzf " + quoted(package.string())).output), std::vector<std::string>{});
    } else if (name.ends_with(".deb")) {
      EXPECT_EQ(oddArchiveModes(run("ar tv " + quoted(package.string())).output), std::vector<std::string>{});
      EXPECT_EQ(oddArchiveModes(run("dpkg-deb -c " + quoted(package.string())).output), std::vector<std::string>{});
    }
  }

  for (mode_t mask : {002, 027, 077}) {
    SCOPED_TRACE("umask " + octal(mask));
    const Release release = releaseUnder(mask, scratch / octal(mask), commit);
    EXPECT_EQ(release.installTree, reference.installTree);
    EXPECT_EQ(release.stagedTree, reference.stagedTree);
    EXPECT_EQ(release.packages.size(), reference.packages.size());
    for (const auto& [name, bytes] : reference.packages) {
      auto found = release.packages.find(name);
      ASSERT_NE(found, release.packages.end()) << name;
      EXPECT_TRUE(found->second == bytes) << name << " differs from the one made under umask 022";
    }
  }
}

}  // namespace
