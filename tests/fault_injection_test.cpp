// Whole merges, each with one system call failed.
//
// A clean merge counts the calls it makes through the seam; then, for every
// n, a merge in a child process fails its n-th call once.  A run may end
// with status 0 only when the call failed was a mere check and the output is
// the complete merge; every other run must end with one of the program's
// own messages and status -1.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "merge/knit_sources.h"
#include "support/expected_merge.h"
#include "support/merge_child.h"
#include "textio/console.h"
#include "textio/system.h"

namespace {

using namespace testing_support;
using textio::Handle;

enum class Kind : char {
  none = '-', open = 'o', size = 's', seek = 'k', read = 'r', write = 'w', close = 'c', identity = 'i', allocate = 'a'
};

// Passes every call to the real system, failing the n-th file or memory
// call; once the console is asked for, the run is reporting and nothing
// more is failed or counted.  At exit it writes the count and the kind of
// call it failed to `report`.
class FaultySystem final : public textio::System {
 public:
  FaultySystem(long failAt, int report, int foreignBeforeWrite = 0)
      : real_(textio::nativeSystem()), failAt_(failAt), report_(report), foreignBeforeWrite_(foreignBeforeWrite) {}

  Handle openFile(const char* name, textio::Access access, textio::Creation creation) override {
    return fault(Kind::open) ? textio::noHandle : real_.openFile(name, access, creation);
  }
  bool fileSize(Handle file, std::uint64_t& size) override {
    return !fault(Kind::size) && real_.fileSize(file, size);
  }
  bool seekFile(Handle file, textio::SeekFrom from, std::uint64_t& offset) override {
    return !fault(Kind::seek) && real_.seekFile(file, from, offset);
  }
  bool readFile(Handle file, void* into, std::uint32_t count, std::uint32_t& got) override {
    got = 0;
    return !fault(Kind::read) && real_.readFile(file, into, count, got);
  }
  bool writeFile(Handle file, const void* from, std::uint32_t count, std::uint32_t& put) override {
    put = 0;
    if (!reporting_ && ++writes_ == foreignBeforeWrite_) appendForeignLine();
    return !fault(Kind::write) && real_.writeFile(file, from, count, put);
  }
  bool closeFile(Handle file) override {
    bool failed = fault(Kind::close);
    return real_.closeFile(file) && !failed;
  }
  bool fileIdentity(const char* name, textio::FileIdentity& identity) override {
    return !fault(Kind::identity) && real_.fileIdentity(name, identity);
  }
  void* allocate(std::size_t bytes) override { return fault(Kind::allocate) ? nullptr : real_.allocate(bytes); }
  void release(void* block) override { real_.release(block); }
  void startProcess() override { real_.startProcess(); }
  Handle stdHandle(textio::StdStream stream) override { return real_.stdHandle(stream); }
  bool allocConsole() override {
    reporting_ = true;
    return real_.allocConsole();
  }
  bool setConsoleTitle(const char* title) override { return real_.setConsoleTitle(title); }
  bool getConsoleMode(Handle input, std::uint32_t& mode) override { return real_.getConsoleMode(input, mode); }
  bool setConsoleMode(Handle input, std::uint32_t mode) override { return real_.setConsoleMode(input, mode); }
  [[noreturn]] void exitProcess(int status) override {
    std::string line = std::to_string(count_) + " " + static_cast<char>(failed_);
    [[maybe_unused]] auto n = ::write(report_, line.data(), line.size());
    real_.exitProcess(status);
    std::abort();
  }

 private:
  bool fault(Kind kind) {
    if (reporting_) return false;
    if (++count_ != failAt_) return false;
    failed_ = kind;
    return true;
  }

  // Another process that ignores the lock appends to the output.
  static void appendForeignLine() {
    int fd = ::open("gmp2.s", O_WRONLY | O_APPEND);
    [[maybe_unused]] auto n = ::write(fd, foreignLine, std::strlen(foreignLine));
    ::close(fd);
  }

 public:
  static constexpr const char* foreignLine = "# appended by another process\n";

 private:
  textio::System& real_;
  long failAt_;
  int report_;
  int foreignBeforeWrite_;
  int writes_ = 0;
  long count_ = 0;
  bool reporting_ = false;
  Kind failed_ = Kind::none;
};

struct FaultedRun {
  int status;
  long calls;
  Kind failed;
  std::string out, err, output;
};

// A whole merge in a child process, as the program entry runs it.
FaultedRun mergeWithFault(const std::array<std::string, 7>& inputs, long failAt, int foreignBeforeWrite = 0) {
  TempDir dir;
  writeInputs(dir.path(), inputs);
  ChildMerge child = mergeInChild(dir.path(), {.beforeStart = [&](int report) {
                                    static FaultySystem faulty(failAt, report, foreignBeforeWrite);
                                    textio::installSystem(&faulty);
                                  }});
  FaultedRun run{child.status, 0, Kind::none, child.out, child.err, child.output};
  if (auto space = child.report.find(' '); space != std::string::npos && space + 1 < child.report.size()) {
    run.calls = std::stol(child.report.substr(0, space));
    run.failed = static_cast<Kind>(child.report[space + 1]);
  }
  return run;
}

std::set<std::string> programMessages() {
  std::set<std::string> messages = {"knitSources: can't open file gmp2.s", "knitSources: can't write file gmp2.s",
                                    "knitSources: seek failed"};
  for (std::size_t k = 0; k < 7; ++k) {
    messages.insert("knitSources: can't open file " + literalInputPath(k));
    messages.insert("knitSources: can't read file " + literalInputPath(k));
  }
  return messages;
}

const std::set<std::string> ioMessages = {"IO error: fopen: out of memory\r\n", "IO error: fopen: can't get eof\r\n",
                                          "IO error: fopen: can't seek to eof\r\n"};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The stop must name what failed.
bool fitsTheFault(const FaultedRun& run) {
  const std::string read = "knitSources: can't read file ", write = "knitSources: can't write file gmp2.s";
  switch (run.failed) {
    case Kind::open:
      return startsWith(run.out, "knitSources: can't open file ");
    case Kind::size:  // at an input's open, or its check after the second pass
      return run.err == "IO error: fopen: can't get eof\r\n" || startsWith(run.out, read);
    case Kind::seek:  // the move to the end of the output, or a rewind
      return run.err == "IO error: fopen: can't seek to eof\r\n" || run.out == "knitSources: seek failed";
    case Kind::read:
      return startsWith(run.out, read);
    case Kind::write:
      return run.out == write;
    case Kind::close:  // an input's close, or the output's
      return startsWith(run.out, read) || run.out == write;
    case Kind::identity:  // the output's; an input's is only a check
      return run.out == "knitSources: can't open file gmp2.s";
    case Kind::allocate:
      return run.err == "IO error: fopen: out of memory\r\n";
    case Kind::none:
      break;
  }
  return false;
}

void failEveryCallOnce(const std::array<std::string, 7>& inputs) {
  const std::string merged = expectedMerge(inputs);
  FaultedRun clean = mergeWithFault(inputs, 0);
  ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
  ASSERT_EQ(clean.output, merged);
  ASSERT_GT(clean.calls, 20);

  const std::set<std::string> messages = programMessages();
  std::set<char> kindsFailed;
  for (long n = 1; n <= clean.calls; ++n) {
    FaultedRun run = mergeWithFault(inputs, n);
    SCOPED_TRACE("call " + std::to_string(n) + " of kind " + static_cast<char>(run.failed));
    kindsFailed.insert(static_cast<char>(run.failed));
    if (run.status == 0) {
      // Only a failed look at an input's identity may go unremarked: it is
      // the check that the output is not that input, which its open makes
      // again.  Every other failed call ends the run.
      EXPECT_EQ(run.failed, Kind::identity) << "a failed call went unremarked";
      EXPECT_EQ(run.output, merged) << "a run reported success with a wrong output";
      EXPECT_EQ(run.out + run.err, "");
      continue;
    }
    ASSERT_EQ(run.status, 255) << "the run must end with -1, not a crash";
    bool ownMessage = (messages.count(run.out) && run.err.empty()) || (run.out.empty() && ioMessages.count(run.err));
    EXPECT_TRUE(ownMessage) << "stdout [" << run.out << "] stderr [" << run.err << "]";
    EXPECT_TRUE(fitsTheFault(run)) << "stdout [" << run.out << "] stderr [" << run.err << "]";
    // Nothing rolled back, nothing flushed, nothing written after a failed
    // write: the completed windows only, or everything when the last
    // emptying went out before the fault.
    EXPECT_TRUE(run.output.size() % textio::blockSize == 0 || run.output == merged) << run.output.size();
    EXPECT_EQ(run.output, merged.substr(0, run.output.size()));
  }
  for (char kind : {'o', 's', 'k', 'r', 'w', 'c', 'i', 'a'}) EXPECT_TRUE(kindsFailed.count(kind)) << "never failed: " << kind;
}

TEST(FaultInjection, EveryCallOfAMergeOfTheSampleTreeFailedOnce) {
  std::array<std::string, 7> inputs = sampleInputs();
  inputs[0] += std::string(5000, '#') + "\n";  // one source long enough to need a seek for its rewind
  failEveryCallOnce(inputs);
}

std::array<std::string, 7> longSources() {
  std::array<std::string, 7> inputs = sampleInputs();
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::string body = inputs[k];
    for (int copy = 0; copy < 5; ++copy) inputs[k] += "# copy " + std::to_string(copy) + "\n" + body;
  }
  return inputs;
}

// Bytes another process appends mid-run are kept: each window lands at the
// end of the file as it is then, and the windows stay as they were.
TEST(ForeignAppend, BytesAppendedMidRunAreNotOverwritten) {
  const std::array<std::string, 7> inputs = longSources();
  const std::string merged = expectedMerge(inputs);
  ASSERT_GT(merged.size(), 3 * textio::blockSize);
  FaultedRun run = mergeWithFault(inputs, 0, 2);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.output == merged.substr(0, textio::blockSize) + FaultySystem::foreignLine +
                                merged.substr(textio::blockSize))
      << run.output.size() << " bytes";
}

TEST(FaultInjection, EveryCallOfAMergeOfLongSourcesFailedOnce) { failEveryCallOnce(longSources()); }

}  // namespace
