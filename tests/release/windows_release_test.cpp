// A Windows release: the zip that the Windows build packs, and the program
// in it and in the build: a static GUI-subsystem executable for its machine
// with the project's version resource and manifest, which merges the sample
// tree under Wine as the native build does.
//
// KNIT_PROGRAM names the built .exe, KNIT_RUNNER the Wine loader,
// KNIT_WINDOWS_BUILD the build directory and KNIT_WINDOWS_SYSTEM "win64" or
// "win32".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "release_support.h"

namespace {

using namespace release_support;

const std::string version = KNIT_VERSION;
const fs::path sourceDir = KNIT_SOURCE_DIR;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class WindowsRelease : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unpacked = new TempDir;
    const fs::path build = environment("KNIT_WINDOWS_BUILD");
    zip = build / ("knitsources-" + version + "-" + system() + ".zip");
    fs::remove(zip);
    fs::remove(zip.string() + ".sha256");
    packaged = run("cd " + quoted(build.string()) + " && " + quoted(KNIT_CPACK_COMMAND) +
                   " --config CPackConfig.cmake");
    if (packaged.status == 0 && haveTool("unzip")) {
      listing = run("unzip -Z1 " + quoted(zip.string()));
      CommandResult r = run("unzip -q " + quoted(zip.string()) + " -d " + quoted(unpacked->path().string()));
      packaged.status = r.status;
      packaged.output += r.output;
    }
  }
  static void TearDownTestSuite() { delete unpacked; }
  static std::string system() { return environment("KNIT_WINDOWS_SYSTEM"); }
  static bool is64Bit() { return system() == "win64"; }

  // The program as built and as unpacked from the zip.
  static std::vector<fs::path> programs() {
    return {environment("KNIT_PROGRAM"), unpacked->path() / "knitsources.exe"};
  }

  static inline TempDir* unpacked = nullptr;
  static inline fs::path zip;
  static inline CommandResult packaged, listing;
};

TEST_F(WindowsRelease, TheZipHoldsTheProgramAndItsDocuments) {
  if (!haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  EXPECT_EQ(listing.status, 0);
  std::vector<std::string> names;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  // The license with an extension that Windows opens.
  EXPECT_EQ(names, (std::vector<std::string>{"LICENSE.txt", "NEWS", "README.md", "knitsources.exe"}));
  EXPECT_EQ(readBytes(unpacked->path() / "README.md"), readBytes(sourceDir / "README.md"));
  EXPECT_EQ(readBytes(unpacked->path() / "NEWS"), readBytes(sourceDir / "NEWS"));
  EXPECT_EQ(readBytes(unpacked->path() / "LICENSE.txt"), readBytes(sourceDir / "LICENSE"));
}

// NAME.zip.sha256 beside the zip, which sha256sum -c accepts.
TEST_F(WindowsRelease, TheZipHasAChecksumFile) {
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  const fs::path sums = zip.string() + ".sha256";
  ASSERT_TRUE(fs::exists(sums));
  CommandResult r = run("cd " + quoted(zip.parent_path().string()) + " && sha256sum -c " + quoted(sums.filename().string()));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, zip.filename().string() + ": OK\n");
}

TEST_F(WindowsRelease, TheZippedProgramMergesTheSampleTreeAsTheNativeBuild) {
  if (!haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  const Merge reference = mergeSampleTree(KNIT_PROGRAM_PATH);
  ASSERT_EQ(reference.status, 0) << reference.output;
  const Merge merge = mergeSampleTree((unpacked->path() / "knitsources.exe").string(), environment("KNIT_RUNNER"));
  EXPECT_EQ(merge.status, 0) << merge.output;
  EXPECT_EQ(merge.merged, reference.merged);
}

TEST_F(WindowsRelease, AStaticGuiExecutableForItsMachine) {
  for (const fs::path& program : programs()) {
    SCOPED_TRACE(program.string());
    const PeImage image(readBytes(program));
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(image.machine(), is64Bit() ? 0x8664 : 0x14c);  // x86-64, Intel 80386
    EXPECT_EQ(image.pe32Plus(), is64Bit());
    EXPECT_EQ(image.subsystem(), 2);  // the Windows GUI subsystem
    // Only the system's own DLLs: no compiler runtime beside the program.
    for (const std::string& dll : image.importedDlls())
      EXPECT_TRUE(lower(dll) == "kernel32.dll" || lower(dll) == "msvcrt.dll" || lower(dll) == "user32.dll") << dll;
    EXPECT_FALSE(image.importedDlls().empty());
  }
}

TEST_F(WindowsRelease, TheVersionResourceCarriesTheProjectVersion) {
  for (const fs::path& program : programs()) {
    SCOPED_TRACE(program.string());
    const PeImage image(readBytes(program));
    const std::optional<std::string> resource = image.resource(16, 1);  // RT_VERSION, id 1
    ASSERT_TRUE(resource.has_value());
    const VersionInfo info = readVersionInfo(*resource);
    EXPECT_EQ(info.signature, 0xFEEF04BDu);
    EXPECT_EQ(info.fileVersion, fixedVersion(version));
    EXPECT_EQ(info.productVersion, fixedVersion(version));
    EXPECT_EQ(info.strings.count("FileDescription"), 1u);
    EXPECT_NE(info.strings.at("FileDescription"), "");
    const std::map<std::string, std::string> exact = {
        {"FileVersion", version},
        {"ProductVersion", version},
        {"ProductName", "knitsources"},
        {"OriginalFilename", "knitsources.exe"},
    };
    for (const auto& [key, value] : exact) {
      auto found = info.strings.find(key);
      ASSERT_NE(found, info.strings.end()) << key;
      EXPECT_EQ(found->second, value) << key;
    }
    ASSERT_EQ(info.strings.count("LegalCopyright"), 1u);
    EXPECT_NE(info.strings.at("LegalCopyright").find("the knitsources authors"), std::string::npos);
  }
}

TEST_F(WindowsRelease, TheManifestRunsAsInvokerOnWindows7To11) {
  const std::vector<std::pair<const char*, const char*>> systems = {
      {"Windows 7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
      {"Windows 8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
      {"Windows 8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
      {"Windows 10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
  };
  for (const fs::path& program : programs()) {
    SCOPED_TRACE(program.string());
    const PeImage image(readBytes(program));
    const std::optional<std::string> manifest = image.resource(24, 1);  // RT_MANIFEST, id 1
    ASSERT_TRUE(manifest.has_value());
    EXPECT_NE(manifest->find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << *manifest;
    EXPECT_NE(manifest->find("version=\"" + version + ".0\""), std::string::npos) << *manifest;
    for (const auto& [name, id] : systems)
      EXPECT_NE(manifest->find("<supportedOS Id=\"" + std::string(id) + "\"/>"), std::string::npos) << name;
  }
}

}  // namespace
