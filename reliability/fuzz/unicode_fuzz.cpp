/*
 * Checks each input in three steps, aborting at the first difference: decoding, encoding, then
 * upper-casing the units just encoded. ICU supplies the expected results, so malformed input must
 * match too, replacement for replacement.
 */
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <string>

#include "fuzz_input.hpp"

// The value layer's own UTF-8 and upper case against ICU, which it replaced: the input read as
// UTF-8 bytes for from_utf8, and as 16-bit units for to_utf8 and to_upper.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // One unit per byte is enough: four bytes make at most a surrogate pair, and a bad byte at most
  // one U+FFFD.
  forms::Text decoded(size, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(decoded.data(), static_cast<int32_t>(decoded.size()), &length, bytes.data(),
                       static_cast<int32_t>(size), 0xFFFD, nullptr, &status);
  FUZZ_CHECK(U_SUCCESS(status));
  decoded.resize(static_cast<std::size_t>(length));
  FUZZ_CHECK(forms::from_utf8(bytes) == decoded);

  forms::Text units;
  // An odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8U));
  // Three bytes per unit is the worst case, lone surrogates included; a pair needs four for its
  // two units.
  std::string encoded(units.size() * 3, '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(encoded.data(), static_cast<int32_t>(encoded.size()), &length, units.data(),
                     static_cast<int32_t>(units.size()), 0xFFFD, nullptr, &status);
  FUZZ_CHECK(U_SUCCESS(status));
  encoded.resize(static_cast<std::size_t>(length));
  FUZZ_CHECK(forms::to_utf8(units) == encoded);

  const forms::Text upper = forms::to_upper(units);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    // u_toupper maps one code point to one, so ß stays ß.
    const UChar32 mapped = U16_IS_SURROGATE(c) ? c : u_toupper(c);
    // A mapping too large for one unit must leave the character unchanged.
    FUZZ_CHECK(upper[i] == (mapped <= 0xFFFF ? mapped : c));
  }
  return 0;
}
