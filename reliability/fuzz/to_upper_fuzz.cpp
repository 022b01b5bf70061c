#include "fuzz_input.hpp"

// to_upper keeps the length and every surrogate unit, maps a-z to A-Z and leaves the other
// ASCII characters alone, works one unit at a time, and upper case stays upper case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const forms::Text text = fuzz::as_text(data, size);
  const forms::Text upper = forms::to_upper(text);
  FUZZ_CHECK(upper.size() == text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      FUZZ_CHECK(upper[i] == c);
    } else if (c >= u'a' && c <= u'z') {
      FUZZ_CHECK(upper[i] == c - u'a' + u'A');
    } else if (c < 0x80) {
      FUZZ_CHECK(upper[i] == c);
    }
  }
  FUZZ_CHECK(forms::to_upper(upper) == upper);
  const std::size_t half = text.size() / 2;
  FUZZ_CHECK(forms::to_upper(text.substr(0, half)) + forms::to_upper(text.substr(half)) == upper);
  return 0;
}
