#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/values/errors.hpp"    // IWYU pragma: export
#include "forms/values/integers.hpp"  // IWYU pragma: export

namespace forms {

// A string of 16-bit characters; positions count from 1.
using Text = std::u16string;

// The number the text begins with (after blanks and tabs); 0 if none. Error 6 beyond the
// floating-point range.
double leading_number(const Text& text);
// The whole text as a number, blanks allowed around it; error 13 otherwise.
double parse_number(const Text& text);
// parse_number, then round_to_int16.
Int16 parse_int16(const Text& text);

// To nearest, halves to even, then the range check (error 6).
Int16 round_to_int16(double number);
std::int32_t round_to_int32(double number);

Int16 narrow_to_int16(std::int64_t value);
Byte narrow_to_byte(Int16 value);

Text int16_to_text(Int16 value);
Text byte_to_text(Byte value);
// As C's %.15G: 2.5 -> "2.5", 1e15 -> "1E+15".
Text number_to_text(double number);

std::int64_t text_length(const Text& text);
// The character at a position; empty past the end; error 5 below 1.
Text char_at(const Text& text, Int16 position);
// Simple Unicode upper case per 16-bit character; length unchanged.
Text to_upper(const Text& text);
// 0 when equal (exact comparison), otherwise -1 or 1.
int compare_text(const Text& a, const Text& b);
Text concat_text(const Text& a, const Text& b);

[[noreturn]] void raise_overflow();
// The error of a failed floating-point step: 6 for an overflow.
[[noreturn]] void raise_float_error();
// a + b as floating point; an infinite or undefined result raises through raise_float_error.
double add_numbers(double a, double b);

// UTF-8 <-> Text, for hosts and tests.
Text from_utf8(std::string_view utf8);
std::string to_utf8(const Text& text);

}  // namespace forms
