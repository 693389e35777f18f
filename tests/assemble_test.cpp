// The merged sample tree is one source that the assembler accepts, while the
// seven sources pasted together are not.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/expected_merge.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

struct Assembled {
  // The assembler's exit status, or -1 when the pipe could not be opened or the command did not
  // exit normally.
  int status;
  std::string messages;
};

Assembled assemble(const fs::path& source) {
  // popen reads only standard output, so 2>&1 is what brings the assembler's error messages into
  // the result.
  std::string command = "as --32 -o '" + (source.parent_path() / "out.o").string() + "' '" + source.string() + "' 2>&1";
  Assembled result{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[512];
  // Drained to its end before pclose, so that a long list of errors cannot fill the pipe and stall
  // the assembler.
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) result.messages.append(chunk, n);
  int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

TEST(Assemble, TheMergedSampleTreeAssemblesAndThePlainConcatenationDoesNot) {
  if (std::system("as --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU as is not installed";
  TempDir dir;
  writeInputs(dir.path(), sampleInputs());
  ASSERT_EQ(runIn(dir.path()).status, 0);

  Assembled merged = assemble(dir / "gmp2.s");
  EXPECT_EQ(merged.status, 0) << merged.messages;

  std::string pasted;
  for (const std::string& input : sampleInputs()) pasted += input;
  writeBytes(dir / "pasted.s", pasted);
  Assembled plain = assemble(dir / "pasted.s");
  EXPECT_NE(plain.status, 0);
  // A nonzero status could have other causes; the message ties the failure to a symbol defined
  // twice.
  EXPECT_NE(plain.messages.find("already defined"), std::string::npos) << plain.messages;
}

}  // namespace
