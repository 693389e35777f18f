// Lines past 4 GiB: the routes hold places inside a piece in 32 bits, so a
// piece is handed to them as text of its own, and a piece longer than that
// is refused before any of it is written.  The lines are views of zero
// pages that were never written, so they cost no memory.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "merge/rename/rename.h"

namespace {

constexpr std::size_t fourGiB = std::size_t{1} << 32;

// `size` bytes of zeros that take no memory until written.
class ZeroPages {
 public:
  explicit ZeroPages(std::size_t size) : size_(size) {
    void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    bytes_ = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
  }
  ~ZeroPages() {
    if (bytes_ != nullptr) ::munmap(bytes_, size_);
  }
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;
  char* bytes() { return bytes_; }
  std::string_view view() const { return {bytes_, size_}; }

 private:
  std::size_t size_;
  char* bytes_;
};

// Labels that hold the zero byte, so that a run of zeros lies inside a piece.
merge::Renamer zeroLabels() {
  merge::Renamer table;
  table.labels().define(std::string_view("L\0", 2));
  table.labels().define("L");
  table.prepareSecondPass(0);
  return table;
}

#if defined(KNIT_SANITIZED)
#define KNIT_SKIP_UNDER_SANITIZER() GTEST_SKIP() << "a sanitized build scans 4 GiB too slowly"
#else
#define KNIT_SKIP_UNDER_SANITIZER() (void)0
#endif

TEST(LongLines, APiecePastFourGiBIsRenamedInItsPlace) {
  KNIT_SKIP_UNDER_SANITIZER();
  // 4 GiB and a few bytes of a line that no label holds a byte of, then a
  // piece of two 'L's and a boundary inside: its runs go where they go in
  // a short line.
  const std::string piece = "L.L";
  ZeroPages line(fourGiB + 64);
  ASSERT_NE(line.bytes(), nullptr);
  const std::size_t at = fourGiB + 16;
  // Zero is a label byte only under labels that hold it: these do not.
  merge::Renamer table;
  table.labels().define("L");
  table.labels().define("L.L");
  table.prepareSecondPass(7);
  for (std::size_t i = 0; i < piece.size(); ++i) line.bytes()[at + i] = piece[i];
  line.bytes()[at + piece.size()] = ' ';
  std::string tail;
  std::size_t emitted = 0;
  table.rewrite(line.view(), [&](std::string_view bytes) {
    if (emitted + bytes.size() > at) {
      const std::size_t skip = emitted < at ? at - emitted : 0;
      tail.append(bytes.substr(skip));
    }
    emitted += bytes.size();
  });
  EXPECT_EQ(emitted, line.view().size() + 4);
  EXPECT_EQ(tail.size(), line.view().size() + 4 - at);
  EXPECT_EQ(tail.substr(0, 8), "LR8.LR7 ");
}

TEST(LongLines, APieceOverFourGiBIsRefusedBeforeItIsWritten) {
  KNIT_SKIP_UNDER_SANITIZER();
  // 'L', then zeros that labels hold, then 'L': one piece of 4 GiB.
  ZeroPages line(fourGiB + 2);
  ASSERT_NE(line.bytes(), nullptr);
  line.bytes()[0] = 'L';
  line.bytes()[fourGiB + 1] = 'L';
  merge::Renamer table = zeroLabels();
  std::size_t emitted = 0;
  EXPECT_THROW(table.rewrite(line.view(), [&](std::string_view bytes) { emitted += bytes.size(); }),
               merge::PieceTooLong);
  EXPECT_EQ(emitted, 0u);
}

}  // namespace
