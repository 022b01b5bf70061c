#include <cmath>

#include "fuzz_input.hpp"

// parse_number fails only by error 13 (not a number) or 6 (beyond the range), gives a finite
// number otherwise, ignores blanks around the number, and its result written by
// number_to_text reads back as the same number to 15 digits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const forms::Text text = fuzz::as_text(data, size);
  double value = 0;
  const int error = fuzz::error_of([&] { value = forms::parse_number(text); });
  FUZZ_CHECK(error == 0 || error == forms::kTypeMismatch || error == forms::kOverflow);

  double padded = 0;
  const int padded_error =
      fuzz::error_of([&] { padded = forms::parse_number(u" \t" + text + u"\t "); });
  FUZZ_CHECK(padded_error == error);
  if (error != 0) return 0;

  FUZZ_CHECK(std::isfinite(value));
  FUZZ_CHECK(padded == value);
  const forms::Text written = forms::number_to_text(value);
  double back = 0;
  FUZZ_CHECK(fuzz::error_of([&] { back = forms::parse_number(written); }) == 0);
  FUZZ_CHECK(forms::number_to_text(back) == written);
  return 0;
}
