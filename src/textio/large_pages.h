// Large pages for the blocks that look-ups read at random.  Past a few MiB,
// such a look-up misses the address translation as often as the data: with
// 4 KiB pages, a label set of 40 MiB is ten thousand pages.  Mapped by
// pages of 2 MiB it is twenty, which the translation holds.
//
// The advice covers only the whole large pages inside a block, and only
// what the block holds so far: a page wholly inside its written part.  So
// the memory in use stays as it is.  A block from allocatePages begins at
// a large page's start where the system has large pages, so that only its
// last, partly written page misses out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

inline constexpr std::size_t largePageBytes = std::size_t{2} << 20;

// The whole large pages inside the `bytes` from `block`: [from, to), both
// multiples of largePageBytes; from == to where there is none.
struct LargePageSpan {
  std::uintptr_t from = 0, to = 0;
};
inline LargePageSpan largePagesWithin(const void* block, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t mask = largePageBytes - 1;
  // A block reaches at most the end of the address space, so begin + bytes
  // does not wrap; rounding begin up may pass the end, which the check
  // below takes as no page.
  const std::uintptr_t from = begin + (-begin & mask);
  const std::uintptr_t to = (begin + bytes) & ~mask;
  if (from < begin || to <= from) return {};
  return {from, to};
}

// A block of `bytes` from the system's pages (System::allocatePages), as
// operator new gives one: where none is left, the new handler runs, and
// std::bad_alloc is thrown if there is none.
void* allocatePages(std::size_t bytes);
void releasePages(void* block, std::size_t bytes) noexcept;

// Asks the system for large pages over the written part of a block, the
// `written` bytes from `block` (System::adviseLargePages); nothing for a
// block without a whole large page.
void adviseLargePages(const void* block, std::size_t written);

}  // namespace textio
