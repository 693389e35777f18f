// Inlining for the usual line's path: the compiler would otherwise call
// its small helpers where they are used twice, and take the general loop
// in with them.
#pragma once

#if defined(__GNUC__)
#define KNIT_ALWAYS_INLINE __attribute__((always_inline))
#define KNIT_NEVER_INLINE __attribute__((noinline))
#else
#define KNIT_ALWAYS_INLINE
#define KNIT_NEVER_INLINE
#endif
