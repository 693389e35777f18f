// The merged sample tree is one source that the assembler accepts, while the
// seven sources pasted together are not.
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/spawn.h"

namespace {

using namespace testing_support;

CommandResult assemble(const fs::path& source) {
  return run("as --32 -o " + quoted((source.parent_path() / "out.o").string()) + " " + quoted(source.string()));
}

TEST(Assemble, TheMergedSampleTreeAssemblesAndThePlainConcatenationDoesNot) {
  if (run("as --version").status != 0) GTEST_SKIP() << "GNU as is not installed";
  TempDir dir;
  writeInputs(dir.path(), sampleInputs());
  ASSERT_EQ(runIn(dir.path()).status, 0);

  CommandResult merged = assemble(dir / "gmp2.s");
  EXPECT_EQ(merged.status, 0) << merged.output;

  std::string pasted;
  for (const std::string& input : sampleInputs()) pasted += input;
  writeBytes(dir / "pasted.s", pasted);
  CommandResult plain = assemble(dir / "pasted.s");
  EXPECT_NE(plain.status, 0);
  EXPECT_NE(plain.output.find("already defined"), std::string::npos) << plain.output;
}

}  // namespace
