// Shell commands, packages and Windows executables, as the release tests
// look at them.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/spawn.h"

namespace release_support {

using namespace testing_support;

inline bool haveTool(const std::string& name) { return run("command -v " + quoted(name)).status == 0; }

inline std::string environment(const char* name, const std::string& fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr && *value ? value : fallback;
}

// A copy of the sample tree in `dir`.
inline void copySampleTree(const fs::path& dir) {
  fs::copy(KNIT_SAMPLE_TREE, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// What a run of the program made of a tree.
struct Merge {
  int status = -1;
  std::string output;  // what the run printed
  std::string merged;  // gmp2.s
};

// What `program` (run through `runner`, if any) makes of a copy of `tree`,
// as a user tries it: `cp -r tree demo && cd demo && program`.
inline Merge mergeTree(const std::string& program, const fs::path& tree, const std::string& runner = "") {
  TempDir dir;
  fs::copy(tree, dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::string command = "cd " + quoted(dir.path().string()) + " && timeout -k 5 120 " +
                        (runner.empty() ? "" : runner + " ") + quoted(program) + " </dev/null";
  CommandResult result = run(command);
  return {result.status, result.output, readBytes(dir / "gmp2.s")};
}

inline Merge mergeSampleTree(const std::string& program, const std::string& runner = "") {
  return mergeTree(program, KNIT_SAMPLE_TREE, runner);
}

// --- Windows executables --------------------------------------------------

// What the tests ask of a PE image: its machine and subsystem, the DLLs it
// imports, and the data of resources found by type and id.
class PeImage {
 public:
  explicit PeImage(std::string bytes) : bytes_(std::move(bytes)) { parse(); }

  bool valid() const { return valid_; }
  std::uint16_t machine() const { return machine_; }
  bool pe32Plus() const { return pe32Plus_; }
  std::uint16_t subsystem() const { return subsystem_; }
  const std::vector<std::string>& importedDlls() const { return dlls_; }

  // The data of the first language of resource `type`/`id`, if present.
  std::optional<std::string> resource(std::uint32_t type, std::uint32_t id) const {
    if (resourceRva_ == 0) return std::nullopt;
    auto base = offsetOf(resourceRva_);
    if (!base) return std::nullopt;
    auto typeDir = child(*base, 0, type);
    if (!typeDir || !(*typeDir & 0x80000000u)) return std::nullopt;
    auto nameDir = child(*base, *typeDir & 0x7fffffffu, id);
    if (!nameDir || !(*nameDir & 0x80000000u)) return std::nullopt;
    auto language = firstChild(*base, *nameDir & 0x7fffffffu);
    if (!language || (*language & 0x80000000u)) return std::nullopt;
    std::size_t entry = *base + *language;
    auto dataOffset = offsetOf(u32(entry));
    std::uint32_t size = u32(entry + 4);
    if (!dataOffset || *dataOffset + size > bytes_.size()) return std::nullopt;
    return bytes_.substr(*dataOffset, size);
  }

 private:
  std::uint16_t u16(std::size_t at) const {
    if (at + 2 > bytes_.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                      static_cast<unsigned char>(bytes_[at + 1]) << 8);
  }
  std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }

  std::optional<std::size_t> offsetOf(std::uint32_t rva) const {
    for (const auto& [virtualAddress, size, raw] : sections_)
      if (rva >= virtualAddress && rva < virtualAddress + size) return raw + (rva - virtualAddress);
    return std::nullopt;
  }

  // The entry of the resource directory at `base` + `dir` whose id is `id`.
  std::optional<std::uint32_t> child(std::size_t base, std::uint32_t dir, std::uint32_t id) const {
    std::size_t at = base + dir;
    std::size_t count = u16(at + 12) + u16(at + 14);
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t entry = at + 16 + 8 * k;
      if (u32(entry) == id) return u32(entry + 4);
    }
    return std::nullopt;
  }
  std::optional<std::uint32_t> firstChild(std::size_t base, std::uint32_t dir) const {
    std::size_t at = base + dir;
    if (u16(at + 12) + u16(at + 14) == 0) return std::nullopt;
    return u32(at + 16 + 4);
  }

  void parse() {
    if (bytes_.size() < 0x40 || bytes_.compare(0, 2, "MZ") != 0) return;
    std::size_t pe = u32(0x3c);
    if (bytes_.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return;
    std::size_t file = pe + 4;
    machine_ = u16(file);
    std::size_t sectionCount = u16(file + 2);
    std::size_t optional = file + 20;
    std::size_t optionalSize = u16(file + 16);
    std::uint16_t magic = u16(optional);
    if (magic != 0x10b && magic != 0x20b) return;
    pe32Plus_ = magic == 0x20b;
    subsystem_ = u16(optional + 68);
    std::size_t directories = optional + (pe32Plus_ ? 112 : 96);
    std::uint32_t directoryCount = u32(optional + (pe32Plus_ ? 108 : 92));
    std::size_t sectionTable = optional + optionalSize;
    for (std::size_t k = 0; k < sectionCount; ++k) {
      std::size_t s = sectionTable + 40 * k;
      std::uint32_t virtualSize = u32(s + 8), rawSize = u32(s + 16);
      sections_.push_back({u32(s + 12), std::max(virtualSize, rawSize), u32(s + 20)});
    }
    if (directoryCount > 2) resourceRva_ = u32(directories + 8 * 2);
    if (directoryCount > 1) {
      if (auto imports = offsetOf(u32(directories + 8))) {
        for (std::size_t d = *imports; u32(d + 12) != 0; d += 20) {
          auto name = offsetOf(u32(d + 12));
          if (!name) break;
          dlls_.push_back(bytes_.substr(*name, bytes_.find('\0', *name) - *name));
        }
      }
    }
    valid_ = true;
  }

  struct Section {
    std::uint32_t virtualAddress, size, raw;
  };
  std::string bytes_;
  bool valid_ = false;
  std::uint16_t machine_ = 0, subsystem_ = 0;
  bool pe32Plus_ = false;
  std::vector<Section> sections_;
  std::uint32_t resourceRva_ = 0;
  std::vector<std::string> dlls_;
};

// A version resource read out: the fixed part's versions and the strings.
struct VersionInfo {
  std::uint32_t signature = 0;
  std::uint64_t fileVersion = 0, productVersion = 0;  // four 16-bit parts, high first
  std::map<std::string, std::string> strings;
};

namespace detail {

inline std::uint16_t word(const std::string& b, std::size_t at) {
  return at + 2 > b.size() ? 0
                           : static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                                        static_cast<unsigned char>(b[at + 1]) << 8);
}
inline std::uint32_t dword(const std::string& b, std::size_t at) { return word(b, at) | word(b, at + 2) << 16; }
inline std::size_t align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// A UTF-16 string of ASCII characters from `at`, up to its 0; `at` moves
// past the 0.
inline std::string ascii(const std::string& b, std::size_t& at) {
  std::string text;
  for (; at + 2 <= b.size(); at += 2) {
    std::uint16_t c = word(b, at);
    if (c == 0) {
      at += 2;
      break;
    }
    text += c < 128 ? static_cast<char>(c) : '?';
  }
  return text;
}

// The blocks of a version resource from `at` to `end`, `depth` levels
// down, and their children.
inline void walk(const std::string& b, std::size_t at, std::size_t end, int depth, VersionInfo& info) {
  while (at + 6 <= end) {
    std::size_t length = word(b, at);
    if (length < 6 || at + length > end) return;
    std::size_t valueLength = word(b, at + 2), type = word(b, at + 4);
    std::size_t p = at + 6;
    std::string key = ascii(b, p);
    p = align4(p);
    if (depth == 0) {  // VS_VERSION_INFO: the fixed part
      info.signature = dword(b, p);
      info.fileVersion = static_cast<std::uint64_t>(dword(b, p + 8)) << 32 | dword(b, p + 12);
      info.productVersion = static_cast<std::uint64_t>(dword(b, p + 16)) << 32 | dword(b, p + 20);
    }
    if (depth == 3 && type == 1) {  // StringFileInfo / table / string
      std::size_t v = p;
      info.strings[key] = valueLength > 0 ? ascii(b, v) : "";
    }
    std::size_t children = align4(p + (type == 1 ? 2 * valueLength : valueLength));
    if (depth < 3) walk(b, children, at + length, depth + 1, info);
    at = align4(at + length);
  }
}

}  // namespace detail

inline VersionInfo readVersionInfo(const std::string& resource) {
  VersionInfo info;
  detail::walk(resource, 0, resource.size(), 0, info);
  return info;
}

// "1.0.0" as the four 16-bit parts of a fixed version, the fourth 0.
inline std::uint64_t fixedVersion(const std::string& version) {
  std::uint64_t parts[4] = {0, 0, 0, 0};
  std::size_t k = 0;
  for (char c : version) {
    if (c == '.') ++k;
    else if (k < 4) parts[k] = parts[k] * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
}

}  // namespace release_support
