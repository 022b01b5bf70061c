#include <algorithm>
#include <cstdint>
#include <iterator>

#include "forms/values/values.hpp"

namespace forms {

namespace {

struct Run {
  char16_t first;
  char16_t last;
  std::uint16_t step;
  std::int32_t offset;
};

// ICU's simple upper case of each 16-bit unit, generated at build time (tools/), so that the
// run time carries no ICU: the WebAssembly build has none.
constexpr Run kRuns[] = {
#include "upper_case_table.inc"  // IWYU pragma: keep
};

static_assert(std::is_sorted(std::begin(kRuns), std::end(kRuns),
                             [](const Run& a, const Run& b) { return a.last < b.first; }));

char16_t upper_unit(char16_t unit) {
  const auto* const after =
      std::upper_bound(std::begin(kRuns), std::end(kRuns), unit,
                       [](char16_t u, const Run& run) { return u < run.first; });
  if (after == std::begin(kRuns)) return unit;
  const Run& run = *(after - 1);
  if (unit > run.last || (unit - run.first) % run.step != 0) return unit;
  return static_cast<char16_t>(unit + run.offset);
}

}  // namespace

Text to_upper(const Text& text) {
  Text upper = text;
  for (char16_t& c : upper)
    c = upper_unit(c);
  return upper;
}

}  // namespace forms
