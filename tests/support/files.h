// Files and trees of the tests: whole files read and written as bytes, a
// temporary directory that goes away with its contents, and the seven
// sources of a tree where the program looks for them.
#pragma once

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

namespace fs = std::filesystem;
// Moves whole files in and out as strings and lays out the source tree. The order of inputNames is
// the index shared by the path functions and the input arrays, so slot k means the same source in
// each. A file that cannot be opened reads as an empty string, like an empty one.
inline std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "knit-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the pattern has to be a mutable string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    // With an error_code a failed removal is not thrown; an exception leaving a destructor would
    // end the test program.
    fs::remove_all(path_, ignored);
  }
  // With a copy, the first of the two to go would remove the directory under the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline const std::array<std::string, 7>& inputNames() {
  static const std::array<std::string, 7> names = {"add_n.s", "addmul_1.s", "lshift.s", "mul_1.s",
                                                   "rshift.s", "sub_n.s",   "submul_1.s"};
  return names;
}

inline fs::path inputPath(const fs::path& dir, std::size_t k) {
  return dir / "gmp-2.0.2" / "mpn" / ("tmp-" + inputNames()[k]);
}

// The backslashes are part of the text: k = 1 gives gmp-2.0.2\mpn\tmp-addmul_1.s, with no
// directory before it.
inline std::string literalInputPath(std::size_t k) { return "gmp-2.0.2\\mpn\\tmp-" + inputNames()[k]; }

inline void writeInputs(const fs::path& dir, const std::array<std::string, 7>& inputs) {
  for (std::size_t k = 0; k < inputs.size(); ++k) writeBytes(inputPath(dir, k), inputs[k]);
}

inline std::array<std::string, 7> sampleInputs() {
  std::array<std::string, 7> inputs;
  for (std::size_t k = 0; k < inputs.size(); ++k) inputs[k] = readBytes(inputPath(KNIT_SAMPLE_TREE, k));
  return inputs;
}

}  // namespace testing_support
