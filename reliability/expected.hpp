#pragma once

// The conversions the programs rely on, worked out by the test in its own way (a scan of its
// own and strtod, nearbyint, ICU's per-character upper case), so that the models expect what
// the conversions must give and not whatever the run time's value layer happens to return.
// Failures raise the run-time error the programs would meet.

#include <unicode/uchar.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <forms/values/values.hpp>
#include <optional>
#include <string>

namespace reliability::expected {

using forms::Text;

namespace detail {

inline bool blank(char16_t c) {
  return c == u' ' || c == u'\t';
}
inline bool digit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// A sign, digits with at most one period (one digit at least), then an exponent only if it has
// digits. Where the number starts with blanks skipped, and where it ends; none: nullopt.
struct Found {
  std::string ascii;
  std::size_t end;
};
inline std::optional<Found> number_from(const Text& t, std::size_t i) {
  while (i < t.size() && blank(t[i]))
    ++i;
  std::string s;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) s += static_cast<char>(t[i++]);
  std::size_t digits = 0;
  bool period = false;
  while (i < t.size() && (digit(t[i]) || (t[i] == u'.' && !period))) {
    period = period || t[i] == u'.';
    digits += digit(t[i]) ? 1 : 0;
    s += static_cast<char>(t[i++]);
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    std::size_t j = i + 1;
    std::string e = "e";
    if (j < t.size() && (t[j] == u'-' || t[j] == u'+')) e += static_cast<char>(t[j++]);
    const std::size_t first = j;
    while (j < t.size() && digit(t[j]))
      e += static_cast<char>(t[j++]);
    if (j > first) {
      s += e;
      i = j;
    }
  }
  return Found{s, i};
}

inline double value_of(const std::string& ascii) {
  errno = 0;
  const double v = std::strtod(ascii.c_str(), nullptr);
  if (std::isinf(v)) forms::raise_error(forms::kOverflow);
  return v;  // below the smallest double: 0, as the user would expect
}

inline std::int64_t rounded(double v, std::int64_t low, std::int64_t high) {
  if (!std::isfinite(v)) forms::raise_error(forms::kOverflow);
  const double r = std::nearbyint(v);  // to nearest, halves to even
  if (r < static_cast<double>(low) || r > static_cast<double>(high)) {
    forms::raise_error(forms::kOverflow);
  }
  return static_cast<std::int64_t>(r);
}

}  // namespace detail

// The number a text begins with, after blanks; 0 when none.
inline double leading(const Text& t) {
  const auto found = detail::number_from(t, 0);
  return found ? detail::value_of(found->ascii) : 0.0;
}

// The whole text as a number, blanks around it allowed; error 13 otherwise.
inline double whole(const Text& t) {
  const auto found = detail::number_from(t, 0);
  std::size_t end = found ? found->end : 0;
  while (end < t.size() && detail::blank(t[end]))
    ++end;
  if (!found || end != t.size()) forms::raise_error(forms::kTypeMismatch);
  return detail::value_of(found->ascii);
}

// To the nearest 16- or 32-bit integer, halves to even; error 6 outside the range.
inline int int16(double v) {
  return static_cast<int>(detail::rounded(v, -32768, 32767));
}
inline std::int64_t int32(double v) {
  return detail::rounded(v, INT32_MIN, INT32_MAX);
}

// A 16-bit result: error 6 outside the range.
inline int checked(std::int64_t v) {
  if (v < -32768 || v > 32767) forms::raise_error(forms::kOverflow);
  return static_cast<int>(v);
}

// The character at a position counted from 1; empty past the end; error 5 below 1.
inline Text at(const Text& t, std::int64_t position) {
  if (position < 1) forms::raise_error(forms::kInvalidArgument);
  if (static_cast<std::size_t>(position) > t.size()) return {};
  return Text(1, t[static_cast<std::size_t>(position - 1)]);
}

// Each 16-bit character to its simple upper case.
inline Text upper(Text t) {
  for (char16_t& c : t)
    c = static_cast<char16_t>(u_toupper(c));
  return t;
}

// Decimal, "-" before a negative.
inline Text decimal(long long v) {
  return forms::from_utf8(std::to_string(v));
}

// A number as %.15G writes it, 0 without a sign.
inline Text number(double v) {
  if (v == 0) return u"0";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", v);
  return forms::from_utf8(buffer);
}

// Twice a number; error 6 where it leaves the floating-point range.
inline double twice(double v) {
  const double d = v + v;
  if (std::isinf(d)) forms::raise_error(forms::kOverflow);
  return d;
}

}  // namespace reliability::expected
