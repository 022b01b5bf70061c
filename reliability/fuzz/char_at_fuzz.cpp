#include "fuzz_input.hpp"

// char_at: error 5 below position 1, empty past the end, otherwise the one 16-bit unit there,
// whatever it is (a lone surrogate included).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto position = static_cast<std::int16_t>(data[0] | (data[1] << 8U));
  const forms::Text text = fuzz::as_text(data + 2, size - 2);
  forms::Text got;
  const int error = fuzz::error_of([&] { got = forms::char_at(text, position); });
  if (position < 1) {
    FUZZ_CHECK(error == forms::kInvalidArgument);
    return 0;
  }
  FUZZ_CHECK(error == 0);
  const auto index = static_cast<std::size_t>(position - 1);
  if (index >= text.size()) {
    FUZZ_CHECK(got.empty());
  } else {
    FUZZ_CHECK(got.size() == 1 && got[0] == text[index]);
  }
  return 0;
}
