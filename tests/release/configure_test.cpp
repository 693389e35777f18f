// Configuring the project as others do: someone who wants only the program
// and has no GoogleTest, and a distribution that builds with its own
// compiler flags in the environment.
#include <gtest/gtest.h>

#include "release_support.h"

namespace {

using namespace release_support;

const fs::path sourceDir = KNIT_SOURCE_DIR;
const std::string cmake = quoted(KNIT_CMAKE_COMMAND);

CommandResult configure(const fs::path& build, const std::string& options, const std::string& environment = "") {
  return run(environment + cmake + " -S " + quoted(sourceDir.string()) + " -B " + quoted(build.string()) + " " +
             options);
}

// The value of `name` in the cache of the build in `build`, or "(unset)".
std::string cached(const fs::path& build, const std::string& name) {
  std::istringstream lines(readBytes(build / "CMakeCache.txt"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find('=') + 1);
  return "(unset)";
}

struct WithoutTests {
  const char* what;
  const char* options;
  const char* says;
  bool build;  // the packages are built too
};

// Either way the tests are left out and configuring says so; without
// GoogleTest the program and its packages build.
TEST(Configure, WithoutGoogleTestTheTestsAreLeftOutAndThePackagesBuild) {
  const std::vector<WithoutTests> cases = {
      {"GoogleTest not installed", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
       "GoogleTest was not found: the tests are left out", true},
      {"the tests turned off", "-DBUILD_TESTING=OFF", "BUILD_TESTING is OFF: the tests are left out", false},
  };
  for (const WithoutTests& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir build;
    const CommandResult configured = configure(build.path(), c.options);
    ASSERT_EQ(configured.status, 0) << configured.output;
    EXPECT_NE(configured.output.find(c.says), std::string::npos) << configured.output;
    EXPECT_EQ(cached(build.path(), "KNIT_WINDOWS_TESTS"), "(unset)") << "no Windows build for the tests";
    const CommandResult listed = run(quoted(KNIT_CTEST_COMMAND) + " --test-dir " + quoted(build.path().string()) + " -N");
    EXPECT_NE(listed.output.find("Total Tests: 0"), std::string::npos) << listed.output;
    if (!c.build) continue;
    const CommandResult built =
        run(cmake + " --build " + quoted(build.path().string()) + " -j 4 --target package");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_TRUE(fs::exists(build.path() / ("knitsources-" + std::string(KNIT_VERSION) + "-Linux.tar.gz")));
    const Merge merge = mergeSampleTree((build.path() / "knitsources").string());
    EXPECT_EQ(merge.status, 0) << merge.output;
    EXPECT_EQ(merge.merged, mergeSampleTree(KNIT_PROGRAM_PATH).merged);
  }
}

// A distribution's flags in the environment reach the native build and
// none of the Windows builds, whose compiler would refuse some of them.
TEST(Configure, TheWindowsBuildsTakeNoFlagsMeantForTheHostCompiler) {
  if (!haveTool("x86_64-w64-mingw32-g++")) GTEST_SKIP() << "mingw-w64 is not installed";
  TempDir build;
  const std::string hostFlags =
      "CFLAGS=-DKNIT_HOST_CFLAG CXXFLAGS=-DKNIT_HOST_CXXFLAG CPPFLAGS=-DKNIT_HOST_CPPFLAG "
      "LDFLAGS=-Wl,-z,relro ";
  const CommandResult configured = configure(build.path(), "-DKNIT_WINDOWS_TESTS=ON", hostFlags);
  ASSERT_EQ(configured.status, 0) << configured.output;
  EXPECT_EQ(cached(build.path(), "CMAKE_CXX_FLAGS"), "-DKNIT_HOST_CXXFLAG");
  EXPECT_EQ(cached(build.path(), "CMAKE_EXE_LINKER_FLAGS"), "-Wl,-z,relro");
  EXPECT_EQ(cached(build.path(), "KNIT_CPPFLAGS"), "-DKNIT_HOST_CPPFLAG");
  // The Windows build configured as the build runs it: with the flags
  // still in the environment.
  const CommandResult windows =
      run(hostFlags + cmake + " --build " + quoted(build.path().string()) + " --target knitsources_windows-configure");
  ASSERT_EQ(windows.status, 0) << windows.output;
  const fs::path windowsBuild = build.path() / "windows";
  ASSERT_TRUE(fs::exists(windowsBuild / "CMakeCache.txt"));
  for (const char* name : {"CMAKE_C_FLAGS", "CMAKE_CXX_FLAGS", "CMAKE_EXE_LINKER_FLAGS", "KNIT_CPPFLAGS"}) {
    const std::string value = cached(windowsBuild, name);
    EXPECT_TRUE(value == "" || value == "(unset)") << name << " = " << value;
  }
}

}  // namespace
