/*
 * Takes one text by two routes and compares their error codes, then, on success, their values.
 */
#include "fuzz_input.hpp"

// parse_int16 is parse_number followed by round_to_int16: the same errors, the same value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const forms::Text text = fuzz::as_text(data, size);
  forms::Int16 value;
  const int error = fuzz::error_of([&] { value = forms::parse_int16(text); });
  FUZZ_CHECK(error == 0 || error == forms::kTypeMismatch || error == forms::kOverflow);

  forms::Int16 expected;
  // One error_of spans both steps, so either may fail: 40000 reads as a number, then overflows in
  // the rounding.
  const int expected_error =
      fuzz::error_of([&] { expected = forms::round_to_int16(forms::parse_number(text)); });
  FUZZ_CHECK(error == expected_error);
  if (error == 0) FUZZ_CHECK(value == expected);
  return 0;
}
