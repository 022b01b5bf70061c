#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzz_input.hpp"

namespace {

// Rounds as the hardware does to nearest, halves to even: the oracle for both roundings.
template <class Int, class Round>
void check(double x, Round round) {
  std::int64_t got = 0;
  const int error = fuzz::error_of([&] { got = round(x); });
  FUZZ_CHECK(error == 0 || error == forms::kOverflow);
  if (!std::isfinite(x)) {
    FUZZ_CHECK(error == forms::kOverflow);
    return;
  }
  const double nearest = std::nearbyint(x);
  const bool in_range = nearest >= static_cast<double>(std::numeric_limits<Int>::min()) &&
                        nearest <= static_cast<double>(std::numeric_limits<Int>::max());
  FUZZ_CHECK(in_range == (error == 0));
  if (in_range) FUZZ_CHECK(static_cast<double>(got) == nearest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FUZZ_CHECK(std::fegetround() == FE_TONEAREST);
  const double x = fuzz::as_double(data, size);
  check<std::int16_t>(x, [](double v) { return forms::round_to_int16(v).value(); });
  check<std::int32_t>(x, [](double v) { return forms::round_to_int32(v); });
  // Small values near the halves matter most; reach them from the same bytes.
  const double scaled = std::ldexp(x - std::trunc(x), 1) * 20000.0;
  if (std::isfinite(scaled)) {
    check<std::int16_t>(scaled, [](double v) { return forms::round_to_int16(v).value(); });
    check<std::int16_t>(std::trunc(scaled) + 0.5,
                        [](double v) { return forms::round_to_int16(v).value(); });
  }
  return 0;
}
