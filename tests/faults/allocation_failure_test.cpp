// Whole merges of the sample tree, each with one allocation failed.
//
// One count covers every allocation of a merge: the heap's, through the
// global operator new that this program replaces, and the fixed-memory
// blocks the text layer takes through the seam (a file's name and its
// buffer), through a backend that asks the same count.  Either can fail
// the n-th as the system would when memory is exhausted: operator new
// calls the new handler, and throws only if there is none; the seam's
// allocate gives no block.  The seam keeps a call of its own for those
// blocks, as they come from the platform's fixed memory (GlobalAlloc on
// Windows), not from the heap; the unit tests on the fake fail that call
// by its name, as any other.  A clean merge counts the allocations; then,
// for every n, a merge in a child process fails its n-th.  Each run must
// either complete exactly or stop with an out-of-memory message of the
// program, status -1 and the output as it was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "merge/knit_sources.h"
#include "harness/expected_merge.h"
#include "support/faulty_system.h"
#include "support/merge_child.h"
#include "textio/text_file.h"

namespace {

long allocations = 0;
long failAt = -1;  // the allocation to fail; -1: none, and nothing is counted

// Whether the allocation about to be made is the one to fail.
bool failsNow() { return failAt >= 0 && ++allocations == failAt; }

void* allocate(std::size_t size) {
  for (;;) {
    const bool fail = failsNow();
    if (!fail)
      if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// The forms that report failure by a null pointer come from the same heap,
// as every form of delete hands back to it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using namespace testing_support;

// The real system, whose fixed-memory blocks take their turn in the count
// of allocations; one that fails is told to `report` as "block".
class CountedBlocks final : public ForwardingSystem {
 public:
  explicit CountedBlocks(int report) : ForwardingSystem(textio::nativeSystem()), report_(report) {}
  void* allocate(std::size_t bytes) override {
    if (!failsNow()) return real_.allocate(bytes);
    [[maybe_unused]] auto w = ::write(report_, "block", 5);
    return nullptr;
  }
  void* reallocate(void* block, std::size_t bytes) override {
    if (!failsNow()) return real_.reallocate(block, bytes);
    [[maybe_unused]] auto w = ::write(report_, "block", 5);
    return nullptr;
  }

 private:
  int report_;
};

struct AllocatingRun {
  int status;
  long allocations;
  bool blockFailed;  // the allocation failed was one of the seam's blocks
  std::string out, err, output;
};

// A whole merge in a child process, as the program entry runs it, with its
// n-th allocation failed (n = 0: none, only counted).  A complete run comes
// back to the harness and reports its count; a stopped one ends the process
// from inside and reports nothing.
AllocatingRun mergeFailingAllocation(const std::array<std::string, 7>& inputs, long n) {
  TempDir dir;
  writeInputs(dir.path(), inputs);
  writeBytes(dir / "gmp2.s", "old\n");
  ChildMerge child = mergeInChild(dir.path(), {.beforeStart =
                                                   [](int report) {
                                                     static CountedBlocks blocks(report);
                                                     textio::installSystem(&blocks);
                                                   },
                                               .afterStart =
                                                   [n](int) {
                                                     allocations = 0;
                                                     failAt = n == 0 ? 0 : n;
                                                   },
                                               .afterMerge =
                                                   [](int report) {
                                                     const long made = allocations;
                                                     failAt = -1;
                                                     [[maybe_unused]] auto w = ::write(report, &made, sizeof made);
                                                   }});
  AllocatingRun run{child.status, -1, child.report == "block", child.out, child.err, child.output};
  if (child.report.size() == sizeof(long)) std::memcpy(&run.allocations, child.report.data(), sizeof(long));
  return run;
}

// The sample tree, one of whose lines is decided on a path of its own that
// takes memory for it (a piece of six 'L's), so that every step of the
// merge allocates.
std::array<std::string, 7> inputsOfEveryStep() {
  std::array<std::string, 7> inputs = sampleInputs();
  inputs[2] += "L.L:\n\tjmp L.L.L.L.L.L\n";
  return inputs;
}

// Every allocation failed once, the seam's blocks among them: the run
// completes exactly or stops with an out-of-memory message, and a stop of the merge names the step it came in,
// each step in turn as the run meets it: the list of the inputs, the
// merge's own set-up, the first pass, the numbering and the renaming.
TEST(AllocationFailure, EveryAllocationOfAMergeFailedOnce) {
  const std::array<std::string, 7> inputs = inputsOfEveryStep();
  const std::string merged = "old\n" + expectedMerge(inputs);
  AllocatingRun clean = mergeFailingAllocation(inputs, 0);
  ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
  ASSERT_TRUE(clean.output == merged);
  ASSERT_GT(clean.allocations, 10);

  const std::regex mergeMessage("knitSources: ([A-Za-z]+: )?out of memory");
  const std::regex layerMessage("IO error: [A-Za-z]+: out of memory\r\n");
  std::vector<std::string> steps;  // the merge's stops in the order of the allocations, each once
  int blocksFailed = 0;
  for (long n = 1; n <= clean.allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    AllocatingRun run = mergeFailingAllocation(inputs, n);
    ASSERT_EQ(run.status, 255) << "the failed allocation must stop the run, not abort it";
    EXPECT_EQ(run.allocations, -1) << "the run went on past its stop";
    const bool ownMessage = (std::regex_match(run.out, mergeMessage) && run.err.empty()) ||
                            (run.out.empty() && std::regex_match(run.err, layerMessage));
    EXPECT_TRUE(ownMessage) << "stdout [" << run.out << "] stderr [" << run.err << "]";
    if (!run.out.empty() && std::find(steps.begin(), steps.end(), run.out) == steps.end()) steps.push_back(run.out);
    // A block of the text layer's open: its own stop, as the open names it.
    if (run.blockFailed) {
      ++blocksFailed;
      EXPECT_EQ(run.out + run.err, "IO error: fopen: out of memory\r\n");
    }
    // What the run appended, windows it completed too, is cut off again.
    EXPECT_TRUE(run.output == "old\n") << run.output.size() << " bytes";
  }
  const std::vector<std::string> named = {
      "knitSources: inputPaths: out of memory",    "knitSources: out of memory",
      "knitSources: collectLabels: out of memory", "knitSources: numberLabels: out of memory",
      "knitSources: rewriteLine: out of memory",
  };
  EXPECT_EQ(steps, named);
  // Two blocks a file, the name's copy and the buffer, for the output and
  // each of the seven sources.
  EXPECT_EQ(blocksFailed, 2 * 8);
  AllocatingRun past = mergeFailingAllocation(inputs, clean.allocations + 1);
  EXPECT_EQ(past.status, 0);
  EXPECT_TRUE(past.output == merged);
}

}  // namespace
