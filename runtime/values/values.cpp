#include "forms/values/values.hpp"

#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The longest number starting at pos, as ASCII without a '+' sign.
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

// The "C" locale, for the conversions: the Qt host sets the process's locale from the
// environment, and under es_ES plain strtod and printf would read and write a decimal comma.
// Floating-point std::from_chars and std::to_chars would need none, but the WebAssembly
// toolchain's libc++ lacks them.
class CLocale {
 public:
  CLocale() : locale_(newlocale(LC_ALL_MASK, "C", nullptr)) {
    if (locale_ == nullptr) throw std::bad_alloc();
  }
  ~CLocale() { freelocale(locale_); }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

// The locale in force on this thread for the scope's length (C has no snprintf_l).
class UseLocale {
 public:
  explicit UseLocale(const CLocale& locale) : previous_(uselocale(locale.get())) {}
  ~UseLocale() { uselocale(previous_); }
  UseLocale(const UseLocale&) = delete;
  UseLocale& operator=(const UseLocale&) = delete;

 private:
  locale_t previous_;
};

// The scanned number, correctly rounded. Out of range: error 6 above, a signed zero below.
double convert(const std::string& number) {
  const CLocale c;
  char* end = nullptr;
  const double value = strtod_l(number.c_str(), &end, c.get());
  if (end != number.c_str() + number.size()) {
    // The scanner only hands over spans that fit the grammar.
    throw std::logic_error("number scanner and strtod disagree");
  }
  if (std::isinf(value)) raise_error(kOverflow);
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
  return widen(
      std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
}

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
  const CLocale c;
  const UseLocale in_c(c);
  const int length = std::snprintf(buffer.data(), buffer.size(), "%.15G", number);
  if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    throw std::logic_error("%.15G does not fit its buffer");
  }
  return widen(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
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

}  // namespace forms
