// A Windows release: the zip that the Windows build packs, with its
// documents for Windows users in CR LF, and the program in it and in the
// build: a static GUI-subsystem executable for its machine with the
// project's version resource, icon and manifest, which merges the sample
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

// `text` with each LF as CR LF.
std::string withCrLf(const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// The lines of `text` that end in a bare LF or hold a CR not before LF, by
// number from 1.
std::vector<std::size_t> linesNotInCrLf(const std::string& text) {
  std::vector<std::size_t> odd;
  std::size_t line = 1;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool crBeforeLf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    if ((text[at] == '\r' && !crBeforeLf) || (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')))
      if (odd.empty() || odd.back() != line) odd.push_back(line);
    if (text[at] == '\n') ++line;
  }
  return odd;
}

TEST_F(WindowsRelease, TheZipHoldsTheProgramAndItsDocumentsInCrLf) {
  if (!haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  EXPECT_EQ(listing.status, 0);
  std::vector<std::string> names;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  // Text files with an extension that Windows opens.
  EXPECT_EQ(names, (std::vector<std::string>{"LICENSE.txt", "NEWS.txt", "README.txt", "knitsources.exe"}));
  EXPECT_EQ(readBytes(unpacked->path() / "NEWS.txt"), withCrLf(readBytes(sourceDir / "NEWS")));
  EXPECT_EQ(readBytes(unpacked->path() / "LICENSE.txt"), withCrLf(readBytes(sourceDir / "LICENSE")));
  for (const std::string& name : names) {
    if (fs::path(name).extension() == ".exe") continue;
    SCOPED_TRACE(name);
    const std::string text = readBytes(unpacked->path() / name);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(linesNotInCrLf(text), std::vector<std::size_t>{}) << "lines not ended by CR LF";
  }
}

// The README of the zip is for its users: what the program does, where it
// must run, what a success and a failure look like, where the license is;
// short, and for the right Windows.
TEST_F(WindowsRelease, TheReadmeTellsTheUserWhatTheyNeed) {
  if (!haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  const std::string readme = readBytes(unpacked->path() / "README.txt");
  EXPECT_LT(readme.size(), 4096u) << "a short README, not the developers' one";
  EXPECT_EQ(readme.rfind("knitsources " + version + " for " + (is64Bit() ? "64-bit" : "32-bit") + " Windows", 0), 0u)
      << readme.substr(0, readme.find('\r'));
  for (const char* says : {"GMP 2.0.2", "gmp2.s", "the folder that holds the gmp-2.0.2 folder",
                           "gmp-2.0.2\\mpn\\tmp-add_n.s", "When it succeeds: nothing",
                           "titled \"press any key to exit\"", "knitSources: can't open file", "status -1",
                           "MIT License, in LICENSE.txt", "NEWS.txt"})
    EXPECT_NE(readme.find(says), std::string::npos) << says;
  std::size_t widest = 0;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  EXPECT_LE(widest, 76u) << "Notepad shows lines of this width whole";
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

// Packed under umask 022, 002, 027 and 077 with SOURCE_DATE_EPOCH, the zip
// is the same, its files 0644 and the program 0755.
TEST_F(WindowsRelease, TheZipIsTheSameUnderEveryUmask) {
  ASSERT_EQ(packaged.status, 0) << packaged.output;
  TempDir scratch;
  std::map<std::string, std::string> zips;
  for (const char* mask : {"022", "002", "027", "077"}) {
    const fs::path into = scratch / mask;
    CommandResult r = run("cd " + quoted(zip.parent_path().string()) + " && umask " + mask +
                          " && SOURCE_DATE_EPOCH=1766361600 " + quoted(KNIT_CPACK_COMMAND) +
                          " --config CPackConfig.cmake -B " + quoted(into.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    zips[mask] = readBytes(into / zip.filename());
    EXPECT_FALSE(zips[mask].empty()) << mask;
  }
  for (const auto& [mask, bytes] : zips) EXPECT_TRUE(bytes == zips["022"]) << "umask " << mask;
  if (!haveTool("unzip")) return;
  std::istringstream entries(run("unzip -Zl " + quoted((scratch / "077" / zip.filename()).string())).output);
  for (std::string line; std::getline(entries, line);) {
    if (line.find(" unx ") == std::string::npos) continue;  // not an entry
    const std::string mode = line.substr(0, line.find(' '));
    EXPECT_EQ(mode, line.find(".exe") != std::string::npos ? "-rwxr-xr-x" : "-rw-r--r--") << line;
  }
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

// The icon that Explorer shows: the first icon group, whose images are
// those of src/resources/knitsources.ico, each the icon resource that the
// group names.
TEST_F(WindowsRelease, TheProgramCarriesTheProjectIcon) {
  const std::string ico = readBytes(sourceDir / "src/resources/knitsources.ico");
  auto u16 = [](const std::string& b, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
  };
  auto u32 = [&](const std::string& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; };
  ASSERT_GE(ico.size(), 6u);
  ASSERT_EQ(u16(ico, 2), 1u) << "an icon file";
  const std::size_t images = u16(ico, 4);
  ASSERT_GE(images, 2u);
  ASSERT_GE(ico.size(), 6 + 16 * images);
  for (const fs::path& program : programs()) {
    SCOPED_TRACE(program.string());
    const PeImage image(readBytes(program));
    const std::optional<std::string> group = image.resource(14, 1);  // RT_GROUP_ICON, id 1
    ASSERT_TRUE(group.has_value()) << "no icon group";
    ASSERT_GE(group->size(), 6 + 14 * images);
    EXPECT_EQ(u16(*group, 2), 1u);
    ASSERT_EQ(u16(*group, 4), images);
    for (std::size_t k = 0; k < images; ++k) {
      SCOPED_TRACE("image " + std::to_string(k));
      const std::size_t entry = 6 + 14 * k, fileEntry = 6 + 16 * k;
      // Width, height, colours, planes, bits and size as in the file.
      EXPECT_EQ(group->substr(entry, 12), ico.substr(fileEntry, 12));
      const std::optional<std::string> icon = image.resource(3, u16(*group, entry + 12));  // RT_ICON
      ASSERT_TRUE(icon.has_value());
      EXPECT_TRUE(*icon == ico.substr(u32(ico, fileEntry + 12), u32(ico, fileEntry + 8))) << "not the file's image";
    }
  }
}

}  // namespace
