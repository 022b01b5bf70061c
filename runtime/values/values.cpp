#include "forms/values/values.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace forms {

namespace {

bool is_blank(char16_t c) {
  return c == u' ' || c == u'\t';
}
bool is_digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

std::size_t skip_blanks(const Text& text, std::size_t pos) {
  while (pos < text.size() && is_blank(text[pos]))
    ++pos;
  return pos;
}

// The longest number starting at pos, as ASCII without a '+' sign (from_chars rejects it).
// Empty when no number starts there.
struct Scan {
  std::string number;
  std::size_t end = 0;
};

std::optional<Scan> scan_number(const Text& text, std::size_t pos) {
  Scan scan;
  std::size_t i = pos;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') scan.number += '-';
    ++i;
  }
  bool any_digit = false;
  while (i < text.size() && is_digit(text[i])) {
    scan.number += static_cast<char>(text[i++]);
    any_digit = true;
  }
  if (i < text.size() && text[i] == u'.') {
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
  // The exponent counts only when it has at least one digit; otherwise it is left unread.
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
      exponent += static_cast<char>(text[j++]);
    }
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

// For a number from_chars found out of range: true when its magnitude is at least 1 (so it
// overflowed), false when below 1 (so it underflowed). Exact digits decide, not a rounded value.
bool magnitude_at_least_one(std::string_view number) {
  std::size_t i = (!number.empty() && number[0] == '-') ? 1 : 0;
  // Decimal exponent of the first nonzero digit, before the written exponent is added.
  std::int64_t lead = 0;
  bool found = false;
  std::int64_t integer_digits = 0;
  for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
    if (found || number[i] != '0') {
      found = true;
      ++integer_digits;
    }
  }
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
  if (!found) return false;  // all zeros: never out of range, but zero is below one
  std::int64_t exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
      negative = number[i] == '-';
      ++i;
    }
    // Saturate: anything this large is far past the range either way.
    constexpr std::int64_t kCap = 1'000'000'000;
    for (; i < number.size(); ++i) {
      exponent = std::min(kCap, exponent * 10 + (number[i] - '0'));
    }
    if (negative) exponent = -exponent;
  }
  return lead + exponent >= 0;
}

double convert(const std::string& number) {
  double value = 0;
  const char* const first = number.data();
  const char* const last = first + number.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (magnitude_at_least_one(number)) raise_error(kOverflow);
    return number[0] == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != last) {
    // The scanner only hands over spans that fit the grammar.
    throw std::logic_error("number scanner and from_chars disagree");
  }
  return value;
}

Text widen(std::string_view ascii) {
  return Text(ascii.begin(), ascii.end());
}

template <typename Int>
Int round_half_even(double number) {
  if (!std::isfinite(number)) raise_error(kOverflow);
  // x - floor(x) is exact for every finite double, so the tie test is exact too.
  double rounded = std::floor(number);
  const double fraction = number - rounded;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    raise_error(kOverflow);
  }
  return static_cast<Int>(rounded);
}

template <typename Int>
Text integer_to_text(Int value) {
  std::array<char, 8> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return widen(std::string_view(buffer.data(), result.ptr));
}

int32_t checked_length(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw std::length_error("text too long to convert");
  }
  return static_cast<int32_t>(size);
}

constexpr UChar32 kReplacement = 0xFFFD;

}  // namespace

double leading_number(const Text& text) {
  const auto scan = scan_number(text, skip_blanks(text, 0));
  return scan ? convert(scan->number) : 0.0;
}

double parse_number(const Text& text) {
  const auto scan = scan_number(text, skip_blanks(text, 0));
  if (!scan || skip_blanks(text, scan->end) != text.size()) raise_error(kTypeMismatch);
  return convert(scan->number);
}

Int16 parse_int16(const Text& text) {
  return round_to_int16(parse_number(text));
}

Int16 round_to_int16(double number) {
  return Int16(round_half_even<std::int16_t>(number));
}

std::int32_t round_to_int32(double number) {
  return round_half_even<std::int32_t>(number);
}

Int16 narrow_to_int16(std::int64_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    raise_error(kOverflow);
  }
  return Int16(static_cast<int>(value));
}

Byte narrow_to_byte(Int16 value) {
  if (value.value() < 0 || value.value() > 255) raise_error(kOverflow);
  return Byte(static_cast<std::uint8_t>(value.value()));
}

Text int16_to_text(Int16 value) {
  return integer_to_text(value.value());
}

Text byte_to_text(Byte value) {
  return integer_to_text(value.value());
}

Text number_to_text(double number) {
  if (number == 0.0) return u"0";  // also for -0
  // Enough for sign, 15 digits, point and a three-digit exponent.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                    std::chars_format::general, 15);
  Text text = widen(std::string_view(buffer.data(), result.ptr));
  // %G writes the exponent mark (and inf/nan) in capitals.
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

std::int64_t text_length(const Text& text) {
  return static_cast<std::int64_t>(text.size());
}

Text char_at(const Text& text, Int16 position) {
  if (position.value() < 1) raise_error(kInvalidArgument);
  const auto index = static_cast<std::size_t>(position.value() - 1);
  if (index >= text.size()) return Text();
  return Text(1, text[index]);
}

Text to_upper(const Text& text) {
  Text upper = text;
  for (char16_t& c : upper) {
    if (U16_IS_SURROGATE(c)) continue;
    const UChar32 mapped = u_toupper(c);
    // Keep the length: a mapping out of the 16-bit range is not taken.
    if (mapped <= 0xFFFF) c = static_cast<char16_t>(mapped);
  }
  return upper;
}

int compare_text(const Text& a, const Text& b) {
  const int order = a.compare(b);
  return (order > 0) - (order < 0);
}

Text concat_text(const Text& a, const Text& b) {
  return a + b;
}

void raise_overflow() {
  raise_error(kOverflow);
}

void raise_float_error() {
  raise_error(kOverflow);
}

double add_numbers(double a, double b) {
  const double sum = a + b;
  if (!std::isfinite(sum)) raise_float_error();
  return sum;
}

Text from_utf8(std::string_view utf8) {
  if (utf8.empty()) return Text();
  const int32_t source_length = checked_length(utf8.size());
  // Each byte gives at most one 16-bit unit, so this size is always enough.
  Text text(utf8.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(text.data(), checked_length(text.size()), &length, utf8.data(),
                       source_length, kReplacement, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string to_utf8(const Text& text) {
  if (text.empty()) return std::string();
  const int32_t source_length = checked_length(text.size());
  // One 16-bit unit gives at most three bytes (a pair gives four for two units).
  std::string utf8(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(utf8.data(), checked_length(utf8.size()), &length, text.data(), source_length,
                     kReplacement, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  utf8.resize(static_cast<std::size_t>(length));
  return utf8;
}

}  // namespace forms
