#include "textio/large_pages.h"

#include <new>

#include "textio/system.h"

namespace textio {

void* allocatePages(std::size_t bytes) {
  for (;;) {
    if (void* block = sys().allocatePages(bytes)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void releasePages(void* block, std::size_t bytes) noexcept { sys().releasePages(block, bytes); }

void adviseLargePages(const void* block, std::size_t written) {
  const LargePageSpan span = largePagesWithin(block, written);
  if (span.from == span.to) return;
  // The advice changes no byte: the block is the caller's to read.
  sys().adviseLargePages(reinterpret_cast<void*>(span.from), span.to - span.from);
}

}  // namespace textio
