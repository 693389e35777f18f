// Asks for the cache line of `at` ahead of its use, where the compiler can;
// elsewhere nothing.  Asking changes only when memory comes, never what
// the program reads.
#pragma once

namespace merge {

inline void prefetch(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

}  // namespace merge
