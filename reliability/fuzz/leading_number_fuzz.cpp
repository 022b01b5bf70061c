#include <cmath>

#include "fuzz_input.hpp"

// leading_number never fails but by error 6, always gives a finite number, reads only the
// number the text begins with, and agrees with parse_number wherever that one succeeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const forms::Text text = fuzz::as_text(data, size);
  double value = 0;
  const int error = fuzz::error_of([&] { value = forms::leading_number(text); });
  FUZZ_CHECK(error == 0 || error == forms::kOverflow);
  if (error == 0) FUZZ_CHECK(std::isfinite(value));

  // A letter after the text never belongs to the number.
  double extended = 0;
  const int extended_error = fuzz::error_of([&] { extended = forms::leading_number(text + u"x"); });
  FUZZ_CHECK(extended_error == error);
  if (error == 0) FUZZ_CHECK(extended == value);

  double whole = 0;
  if (fuzz::error_of([&] { whole = forms::parse_number(text); }) == 0) {
    FUZZ_CHECK(error == 0 && whole == value);
  }
  return 0;
}
