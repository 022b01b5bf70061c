// The value layer against what it replaced: ICU for the upper case and UTF-8, and libstdc++'s
// floating-point from_chars and to_chars for the numbers (kept here only, as the reference: the
// WebAssembly toolchain lacks them), on every case of value_cases.hpp.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "error_of.hpp"
#include "forms/values/values.hpp"
#include "value_cases.hpp"

namespace forms {
namespace {

// The conversions as they were, with from_chars and to_chars.
namespace before {

// ASCII digits only, so narrowing an accepted unit to char loses nothing.
bool is_digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The number as from_chars takes it, without a plus sign and with a lower-case e, and the position
// in the text just past it: u"+1.5E3x" gives "1.5e3" and 6.
struct Scan {
  std::string number;
  std::size_t end = 0;
};

std::size_t skip_blanks(const Text& text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
    ++pos;
  return pos;
}

// Takes the longest number starting at pos, or nullopt when there is no digit before an exponent.
// Blanks are the caller's business.
std::optional<Scan> scan_number(const Text& text, std::size_t pos) {
  Scan scan;
  std::size_t i = pos;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    // from_chars accepts a leading minus but not a plus, so the plus is passed over and not
    // copied.
    if (text[i] == u'-') scan.number += '-';
    ++i;
  }
  bool any_digit = false;
  while (i < text.size() && is_digit(text[i])) {
    scan.number += static_cast<char>(text[i++]);
    any_digit = true;
  }
  if (i < text.size() && text[i] == u'.') {
    // j looks ahead and i follows only if the point belongs to a number: "5." and ".5" are taken
    // whole, a lone "." is not.
    std::size_t j = i + 1;
    std::string fraction = ".";
    while (j < text.size() && is_digit(text[j]))
      fraction += static_cast<char>(text[j++]);
    if (any_digit || fraction.size() > 1) {
      scan.number += fraction;
      any_digit = true;
      i = j;
    }
  }
  if (!any_digit) return std::nullopt;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    // The exponent counts only with a digit in it. For "1e+" the number is "1" and the end is 1,
    // so leading_number answers 1 and parse_number refuses the rest.
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
      exponent += static_cast<char>(text[j++]);
    const std::size_t digits_start = j;
    while (j < text.size() && is_digit(text[j]))
      exponent += static_cast<char>(text[j++]);
    if (j > digits_start) {
      scan.number += exponent;
      i = j;
    }
  }
  scan.end = i;
  return scan;
}

// Tells overflow from underflow by finding the power of ten of the first nonzero digit and adding
// the exponent: "0.00123e5" has lead -3, and -3 + 5 = 2, so it is at least one.
bool magnitude_at_least_one(std::string_view number) {
  std::size_t i = (!number.empty() && number[0] == '-') ? 1 : 0;
  std::int64_t lead = 0;
  bool found = false;
  std::int64_t integer_digits = 0;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    if (found || number[i] != '0') {
      found = true;
      ++integer_digits;
    }
  }
  // Leading zeros are not counted: "0120" has three integer digits and lead 2.
  if (found) lead = integer_digits - 1;
  if (i < number.size() && number[i] == '.') {
    ++i;
    std::int64_t position = 0;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
      ++position;
      if (!found && number[i] != '0') {
        found = true;
        lead = -position;
      }
    }
  }
  if (!found) return false;
  std::int64_t exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
      negative = number[i] == '-';
      ++i;
    }
    // The cap keeps a very long exponent from overflowing the 64-bit sum. The loop takes the rest
    // for digits, which scan_number guarantees.
    constexpr std::int64_t kCap = 1'000'000'000;
    for (; i < number.size(); ++i)
      exponent = std::min(kCap, exponent * 10 + (number[i] - '0'));
    if (negative) exponent = -exponent;
  }
  return lead + exponent >= 0;
}

// Expects a number from scan_number, so never an empty string.
double convert(const std::string& number) {
  double value = 0;
  const char* const first = number.data();
  const char* const last = first + number.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars reports too large and too small alike and leaves value untouched, so the text
  // decides: "1e400" is kOverflow, "-1e-400" becomes -0.0, whose sign the comparison of bits sees.
  if (ec == std::errc::result_out_of_range) {
    if (magnitude_at_least_one(number)) raise_error(kOverflow);
    return number[0] == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != last) throw std::logic_error("scanner and from_chars disagree");
  return value;
}

// What follows the number is ignored, and a text without one is 0.
double leading_number(const Text& text) {
  const auto scan = scan_number(text, skip_blanks(text, 0));
  return scan ? convert(scan->number) : 0.0;
}

double parse_number(const Text& text) {
  const auto scan = scan_number(text, skip_blanks(text, 0));
  // Only blanks may follow the number, up to the end of the text.
  if (!scan || skip_blanks(text, scan->end) != text.size()) raise_error(kTypeMismatch);
  return convert(scan->number);
}

Text number_to_text(double number) {
  // Catches -0.0 too, which to_chars would write as "-0".
  if (number == 0.0) return u"0";
  // With 15 significant digits the longest result has 22 characters: sign, digits, point and an
  // exponent such as e-308.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                    std::chars_format::general, 15);
  Text text(buffer.data(), result.ptr);
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

// Works unit by unit, so the length never changes: surrogates stay as they are, and so does a unit
// whose upper case would not fit in one unit.
Text to_upper(const Text& text) {
  Text upper = text;
  for (char16_t& c : upper) {
    if (U16_IS_SURROGATE(c)) continue;
    const UChar32 mapped = u_toupper(c);
    if (mapped <= 0xFFFF) c = static_cast<char16_t>(mapped);
  }
  return upper;
}

Text from_utf8(const std::string& utf8) {
  // UTF-16 never needs more units than the UTF-8 has bytes, even with U+FFFD for each bad byte, so
  // the buffer is cut afterwards and never grown.
  Text text(utf8.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  // A result that fills the buffer exactly, as plain ASCII does, gives only a warning about the
  // missing terminator, which U_FAILURE lets through.
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string to_utf8(const Text& text) {
  // Three bytes a unit is the most: a surrogate pair takes four for its two units, and U+FFFD
  // takes three.
  std::string utf8(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(utf8.data(), static_cast<int32_t>(utf8.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  utf8.resize(static_cast<std::size_t>(length));
  return utf8;
}

}  // namespace before

// Cut to 80 units so that the texts of many digits don't flood a failure's trace.
std::string shown(const Text& text) {
  return to_utf8(text.substr(0, 80));
}

// A conversion's answer as bits, so that -0 and 0 differ; or its error.
struct Answer {
  std::uint64_t bits = 0;
  int error = 0;
  friend bool operator==(const Answer&, const Answer&) = default;
};

Answer answer(double (*convert)(const Text&), const Text& text) {
  Answer a;
  // bits is set only if convert returns, so after an error it stays 0 and two failures are equal
  // when their error numbers are.
  a.error = error_of([&] { a.bits = std::bit_cast<std::uint64_t>(convert(text)); });
  return a;
}

TEST(Reference, NumbersReadAsFromCharsReadThem) {
  int compared = 0;
  for (const Text& text : cases::number_texts()) {
    SCOPED_TRACE(shown(text));
    const Answer leading = answer(leading_number, text);
    ASSERT_EQ(leading, answer(before::leading_number, text));
    const Answer parsed = answer(parse_number, text);
    ASSERT_EQ(parsed, answer(before::parse_number, text));
    // After an error the bits are no answer, so only numbers that were read are written back and
    // compared.
    if (parsed.error == 0) {
      const double value = std::bit_cast<double>(parsed.bits);
      ASSERT_EQ(number_to_text(value), before::number_to_text(value));
      ++compared;
    }
  }
  // The random texts must reach the conversion, not only the grammar's refusals.
  EXPECT_GT(compared, 10000);
}

TEST(Reference, NumbersWrittenAsToCharsWritesThem) {
  for (const double number : cases::numbers()) {
    SCOPED_TRACE(std::bit_cast<std::uint64_t>(number));
    ASSERT_EQ(number_to_text(number), before::number_to_text(number));
  }
}

TEST(Reference, NumbersAreWrittenInTheCLocaleWhateverTheProcessSet) {
  // The Qt host sets the locale from the environment; under es_ES printf writes 2,5.
  // ctest generates it and points LOCPATH at it; run by hand, the machine may have none.
  if (std::getenv("LOCPATH") == nullptr) GTEST_SKIP() << "LOCPATH names no es_ES.UTF-8";
  // The locale belongs to the whole process, hence the return to "C" at the end of the test.
  ASSERT_NE(std::setlocale(LC_ALL, "es_ES.UTF-8"), nullptr);
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 2.5);
  EXPECT_STREQ(printed, "2,5");  // the locale really is in force
  EXPECT_EQ(number_to_text(2.5), u"2.5");
  // The decimal exponent, 23, is past the 15 digits, so the exponent form is used.
  EXPECT_EQ(number_to_text(-1234.5e20), u"-1.2345E+23");
  EXPECT_EQ(leading_number(u"2.5"), 2.5);
  // The comma ends the number even where the locale makes it the decimal sign.
  EXPECT_EQ(leading_number(u"2,5"), 2.0);
  EXPECT_EQ(parse_number(u"-0.125"), -0.125);
  std::setlocale(LC_ALL, "C");
}

TEST(Reference, UpperCaseOfEveryUnitIsIcus) {
  // The counter is an int because a char16_t would wrap after 0xFFFF and the loop would not end.
  for (int unit = 0; unit <= 0xFFFF; ++unit) {
    const Text text(1, static_cast<char16_t>(unit));
    ASSERT_EQ(to_upper(text), before::to_upper(text)) << "unit " << unit;
  }
  // ß stays because its upper case is two letters, and the surrogate pair passes through
  // unchanged.
  EXPECT_EQ(to_upper(u"año ßǆ\xD800\xDC00"), u"AÑO ßǄ\xD800\xDC00");
}

// For ill-formed bytes the two must also agree on how many U+FFFD they put in.
TEST(Reference, Utf8DecodedAsIcuDecodesIt) {
  for (const std::string& bytes : cases::utf8_inputs()) {
    ASSERT_EQ(from_utf8(bytes), before::from_utf8(bytes)) << testing::PrintToString(bytes);
  }
}

TEST(Reference, Utf16EncodedAsIcuEncodesIt) {
  for (const Text& text : cases::utf16_inputs()) {
    ASSERT_EQ(to_utf8(text), before::to_utf8(text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace forms
