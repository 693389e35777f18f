// Large pages for the look-up blocks: which part of a block the advice may
// cover, and the native system's blocks of pages.
#include "textio/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "textio/system.h"

namespace {

using textio::largePageBytes;

TEST(LargePages, OnlyTheWholeLargePagesInsideABlockAreCovered) {
  constexpr std::uintptr_t page = largePageBytes;
  constexpr std::uintptr_t top = UINTPTR_MAX;
  struct Case {
    const char* what;
    std::uintptr_t begin;
    std::size_t bytes;
    std::uintptr_t from, to;  // from == to: none
  };
  const std::vector<Case> cases = {
      {"one page, at its start", 4 * page, page, 4 * page, 5 * page},
      {"a byte short of one page", 4 * page, page - 1, 0, 0},
      {"three pages, at a start", 4 * page, 3 * page, 4 * page, 7 * page},
      {"a byte past a start: the first page is not whole", 4 * page + 1, 3 * page, 5 * page, 7 * page},
      {"ending a byte into a page", 4 * page, 2 * page + 1, 4 * page, 6 * page},
      {"across one boundary only", 4 * page + page / 2, page, 0, 0},
      {"a byte before a start, a page and a byte long", 5 * page - 1, page + 1, 5 * page, 6 * page},
      {"empty", 4 * page, 0, 0, 0},
      {"at the top of the address space", top - page / 2, page / 2, 0, 0},
  };
  for (const Case& c : cases) {
    const textio::LargePageSpan span = textio::largePagesWithin(reinterpret_cast<const void*>(c.begin), c.bytes);
    EXPECT_EQ(span.to - span.from, c.to - c.from) << c.what;
    if (c.from != c.to) {
      EXPECT_EQ(span.from, c.from) << c.what;
    }
  }
}

// The native system's blocks of pages: zeroed, from a large page's start
// where it maps large pages (Linux), and the advice keeps every byte.
TEST(LargePages, TheNativeSystemsBlocksOfPagesKeepTheirBytesUnderTheAdvice) {
  textio::System& native = textio::nativeSystem();
  for (const std::size_t bytes : {largePageBytes, 3 * largePageBytes + 12345}) {
    auto* block = static_cast<unsigned char*>(native.allocatePages(bytes));
    ASSERT_NE(block, nullptr) << bytes;
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % largePageBytes, 0u) << bytes;
#endif
    for (std::size_t i = 0; i < bytes; i += 4096) ASSERT_EQ(block[i], 0) << i;
    ASSERT_EQ(block[bytes - 1], 0);
    for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<unsigned char>(i * 131 + i / 4099);
    textio::adviseLargePages(block, bytes);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < bytes; ++i) wrong += block[i] != static_cast<unsigned char>(i * 131 + i / 4099);
    EXPECT_EQ(wrong, 0u) << bytes;
    native.releasePages(block, bytes);
  }
}

}  // namespace
