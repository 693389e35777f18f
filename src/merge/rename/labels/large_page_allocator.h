// Where the blocks that look-ups read at random come from: a block of a
// large page or more straight from the system's pages, which place it at a
// large page's start, so that the large pages of its written part can be
// mapped as such (textio/large_pages.h); a smaller one from the heap, as
// any other.  A block from the system's pages goes back to the system when
// it is freed, as a vector or a string grows.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "textio/large_pages.h"

namespace merge {

template <typename T>
struct LargePageAllocator {
  using value_type = T;

  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}  // NOLINT: converts as std::allocator does

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    if (fromPages(bytes)) return static_cast<T*>(textio::allocatePages(bytes));
    return static_cast<T*>(::operator new(bytes));
  }
  // The count is the one allocate was given, so the block goes back the
  // way it came.
  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (fromPages(bytes)) {
      textio::releasePages(block, bytes);
    } else {
      ::operator delete(block);
    }
  }

  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static bool fromPages(std::size_t bytes) { return bytes >= textio::largePageBytes; }
};

// The blocks of that kind that the label set and the index keep.
template <typename T>
using LookUpVector = std::vector<T, LargePageAllocator<T>>;
using LookUpBytes = std::basic_string<char, std::char_traits<char>, LargePageAllocator<char>>;

}  // namespace merge
