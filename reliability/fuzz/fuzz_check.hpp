#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A failed property: say which, then abort so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, int line) {
  std::fprintf(stderr, "property failed (line %d): %s\n", line, what);
  std::abort();
}

#define FUZZ_CHECK(condition)                             \
  do {                                                    \
    if (!(condition)) ::fuzz::fail(#condition, __LINE__); \
  } while (false)

}  // namespace fuzz
