#include <cmath>

#include "fuzz_input.hpp"

// number_to_text writes a finite number as a text that parse_number reads back as the same
// number to 15 digits: close within the last of those digits, and written again the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const double x = fuzz::as_double(data, size);
  if (!std::isfinite(x)) return 0;
  const forms::Text written = forms::number_to_text(x);
  FUZZ_CHECK(!written.empty() && written.size() <= 22);
  FUZZ_CHECK(written.front() != u' ');
  FUZZ_CHECK((written.front() == u'-') == (x < 0));
  double back = 0;
  const int error = fuzz::error_of([&] { back = forms::parse_number(written); });
  // The top of the range written to 15 digits rounds past the largest number, so it reads back
  // as an overflow; that is the one exception.
  if (written == u"1.79769313486232E+308" || written == u"-1.79769313486232E+308") {
    FUZZ_CHECK(error == forms::kOverflow);
    return 0;
  }
  FUZZ_CHECK(error == 0);
  FUZZ_CHECK(forms::number_to_text(back) == written);
  // Normal numbers keep all 15 digits: off by at most half the 15th, plus the reading's rounding.
  if (std::fabs(x) >= 0x1p-1022) {
    FUZZ_CHECK(std::fabs(back - x) <= std::fabs(x) * 5.2e-15);
  }
  return 0;
}
