/*
 * Checks the number, text and error primitives of namespace forms, mostly through tables of cases.
 * In most tables a row pairs an input with its expected result and, where the call can fail, an
 * error number, with 0 for success. Such a call runs in a lambda under error_of, whose result is
 * compared with that number, and the value the lambda assigned is looked at only when the row
 * expects success. SCOPED_TRACE names the row, so that a failure inside a loop can be told apart.
 */
#include "forms/values/values.hpp"

#include "error_of.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace forms {
namespace {

// NaN compares unequal even to itself, so the rows that use it expect an error and never reach the
// comparison of values.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Text holds UTF-16 units; traces and the comparison with printf's output need bytes.
std::string show(const Text& text) {
  return to_utf8(text);
}

// The numbers without a text of their own, here 0, 7, -1 and 1000, must share the generic
// description, while number() still gives back the number passed in.
TEST(Errors, DescriptionsAndMessage) {
  const struct {
    int number;
    std::string description;
  } cases[] = {
      {5, "Llamada a procedimiento o argumento no válidos"},
      {6, "Desbordamiento"},
      {9, "Subíndice fuera del intervalo"},
      {13, "No coinciden los tipos"},
      {0, "Error definido por la aplicación o por el objeto"},
      {7, "Error definido por la aplicación o por el objeto"},
      {-1, "Error definido por la aplicación o por el objeto"},
      {1000, "Error definido por la aplicación o por el objeto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(error_description(c.number), c.description);
    const RuntimeError error(c.number);
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.description(), c.description);
    // what() points into the error's own string, so it is read while error is still alive.
    EXPECT_STREQ(error.what(), c.description.c_str());
  }
  EXPECT_EQ(error_message(RuntimeError(6)), "Error 6 en tiempo de ejecución:\nDesbordamiento");
  EXPECT_EQ(error_message(RuntimeError(13)),
            "Error 13 en tiempo de ejecución:\nNo coinciden los tipos");
}

TEST(Errors, RaiseThrowsRuntimeErrorWithItsNumber) {
  EXPECT_EQ(error_of([] { raise_error(9); }), 9);
  EXPECT_EQ(error_of([] { raise_overflow(); }), 6);
  // Floating-point failures share number 6 with integer overflow.
  EXPECT_EQ(error_of([] { raise_float_error(); }), 6);
  // Deriving from std::exception lets a handler that knows nothing of RuntimeError catch it.
  EXPECT_THROW(raise_error(5), std::exception);
}

// Serves both the leading_number and the parse_number tables, which read the same grammar but
// treat leftover text differently.
struct NumberCase {
  Text text;
  double value;  // when error is 0
  int error;
};

// Takes the longest number after leading spaces or tabs and ignores the rest, giving 0 if there is
// none. An exponent without digits is left out, so "1e+" gives 1. A newline or a no-break space is
// not skipped, so "\n5" gives 0. Results too small for a double become 0 and those too large raise
// 6, judged on the whole number and not on its exponent: 0.001e311 is 1e308 and fits,
// 0.0000001e316 is 1e309 and does not.
TEST(LeadingNumber, Grammar) {
  const std::vector<NumberCase> cases = {
      {u"", 0, 0},
      {u"abc", 0, 0},
      {u"  12abc", 12, 0},
      {u"\t -3.5x", -3.5, 0},
      {u"+7", 7, 0},
      {u".5", 0.5, 0},
      {u"5.", 5, 0},
      {u"-.25z", -0.25, 0},
      {u"00012", 12, 0},
      {u"12 34", 12, 0},
      {u"1..2", 1, 0},
      {u"1,5", 1, 0},
      {u"1e3", 1000, 0},
      {u"1E+2z", 100, 0},
      {u"2e-1", 0.2, 0},
      {u"1e", 1, 0},
      {u"1e+", 1, 0},
      {u"1e-x", 1, 0},
      {u"1.5e", 1.5, 0},
      {u"-", 0, 0},
      {u"+.", 0, 0},
      {u".", 0, 0},
      {u".e5", 0, 0},
      {u" - 5", 0, 0},
      {u"\n5", 0, 0},
      {u"\u00a05", 0, 0},
      {u"nan", 0, 0},
      {u"inf", 0, 0},
      {u"-infinity", 0, 0},
      {u"0x10", 0, 0},
      {u"\u0661\u0662", 0, 0},
      {u"\uff11", 0, 0},
      {u"1e-400", 0, 0},
      {u"-1e-400", 0, 0},
      {u"100000e-330", 0, 0},
      {u"0.0000001e-400", 0, 0},
      {u"0e999999", 0, 0},
      {u"1e-320", 1e-320, 0},
      {u"0.001e311", 1e308, 0},
      {u"1.7976931348623157e308", DBL_MAX, 0},
      {u"1e309", 0, 6},
      {u" -1e309abc", 0, 6},
      {u"0.0000001e316", 0, 6},
      {u"1e99999999999999999999", 0, 6},
      {u"1" + Text(400, u'0'), 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.text));
    // No row expects -99, so a call that ended without assigning would fail the comparison below.
    double value = -99;
    EXPECT_EQ(error_of([&] { value = leading_number(c.text); }), c.error);
    if (c.error == 0) {
      // The comparison is exact, so 0.2 and 1e-320 must come out as the very double the compiler
      // makes of the literal. Since -0.0 equals 0, the "-1e-400" row does not tell the sign of the
      // zero.
      EXPECT_EQ(value, c.value);
    }
  }
}

// Here the whole text must be a number, with only spaces or tabs around it, and anything else,
// empty text included, raises 13. The form is judged before the size: "1e309x" raises 13, though
// "1e309" alone raises 6.
TEST(ParseNumber, WholeTextOnly) {
  const std::vector<NumberCase> cases = {
      {u"12", 12, 0},     {u"  -3.5\t ", -3.5, 0}, {u"+.5", 0.5, 0},    {u"5.", 5, 0},
      {u"1E3", 1000, 0},  {u"\t1e-2 ", 0.01, 0},   {u"1e-400", 0, 0},   {u"", 0, 13},
      {u"  ", 0, 13},     {u"-", 0, 13},           {u"+", 0, 13},       {u".", 0, 13},
      {u"1,5", 0, 13},    {u"12abc", 0, 13},       {u"1e", 0, 13},      {u"1e+", 0, 13},
      {u"nan", 0, 13},    {u"inf", 0, 13},         {u"0x10", 0, 13},    {u"1 2", 0, 13},
      {u"- 1", 0, 13},    {u"\n1", 0, 13},         {u"1\n", 0, 13},     {u"\u0661", 0, 13},
      {u"1e309x", 0, 13}, {u"1e309", 0, 6},        {u" -1e400 ", 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.text));
    double value = -99;
    EXPECT_EQ(error_of([&] { value = parse_number(c.text); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// The range is checked after rounding: "-32768.5" rounds to the even -32768 and passes, while
// "32767.5" rounds to 32768 and raises 6. Errors of the parsing itself come through, 13 for "abc"
// and 6 for "1e309".
TEST(ParseInt16, ParsesThenRounds) {
  const struct {
    Text text;
    int value;
    int error;
  } cases[] = {
      {u"2.5", 2, 0},           {u" 3.5 ", 4, 0},   {u"32767", 32767, 0},
      {u"-32768.5", -32768, 0}, {u"32767.5", 0, 6}, {u"-32769", 0, 6},
      {u"abc", 0, 13},          {u"", 0, 13},       {u"1e309", 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.text));
    Int16 value = -99;
    EXPECT_EQ(error_of([&] { value = parse_int16(c.text); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value.value(), c.value);
    }
  }
}

struct RoundCase {
  double number;
  // Wide enough for the results of both the 16-bit and the 32-bit table.
  long long value;
  int error;
};

// A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The limits apply to the
// rounded number: 32767.4 passes as 32767, but 32767.5 becomes 32768 and raises 6. NaN and the
// infinities have no integer and raise 6 too.
TEST(Round, Int16HalvesToEvenThenRangeCheck) {
  const RoundCase cases[] = {
      {2.5, 2, 0},           {3.5, 4, 0},
      {1.5, 2, 0},           {-1.5, -2, 0},
      {-2.5, -2, 0},         {0.5, 0, 0},
      {-0.5, 0, 0},          {-0.4, 0, 0},
      {0.6, 1, 0},           {0.49999999999999994, 0, 0},  // adding 0.5 then flooring gives 1
      {32767.4, 32767, 0},   {32766.5, 32766, 0},
      {32767.5, 0, 6},       {-32767.5, -32768, 0},
      {-32768.5, -32768, 0}, {-32768.500001, 0, 6},
      {40000, 0, 6},         {1e300, 0, 6},
      {kNan, 0, 6},          {kInf, 0, 6},
      {-kInf, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    Int16 value = -99;
    EXPECT_EQ(error_of([&] { value = round_to_int16(c.number); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value.value(), c.value);
    }
  }
}

// Same rule at the 32-bit limits: 2147483647.5 rounds to 2147483648 and raises 6, while
// -2147483648.5 rounds to the even -2147483648 and passes. 4503599627370497 is 2^52 + 1, whose low
// 32 bits are 1, so cutting it down before the check would give 1 instead of an error.
TEST(Round, Int32HalvesToEvenThenRangeCheck) {
  const RoundCase cases[] = {
      {2.5, 2, 0},
      {-3.5, -4, 0},
      {-0.4, 0, 0},
      {100000.5, 100000, 0},
      {2147483647.4, 2147483647, 0},
      {2147483646.5, 2147483646, 0},
      {2147483647.5, 0, 6},
      {-2147483648.5, -2147483648LL, 0},
      {-2147483649.0, 0, 6},
      {4503599627370497.0, 0, 6},
      {kNan, 0, 6},
      {-kInf, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    std::int32_t value = -99;
    EXPECT_EQ(error_of([&] { value = round_to_int32(c.number); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(Narrow, Int16AndByteRanges) {
  const struct {
    std::int64_t value;
    int error;
  } int16_cases[] = {
      {0, 0},
      {32767, 0},
      {-32768, 0},
      {32768, 6},
      {-32769, 6},
      {4294967301LL, 6},  // wraps to 5 if cut to 32 bits first
      {std::numeric_limits<std::int64_t>::max(), 6},
      {std::numeric_limits<std::int64_t>::min(), 6},
  };
  for (const auto& c : int16_cases) {
    SCOPED_TRACE(c.value);
    Int16 value = -99;
    EXPECT_EQ(error_of([&] { value = narrow_to_int16(c.value); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value.value(), c.value);
    }
  }

  // These values all fit Int16, the parameter type of narrow_to_byte, so the 6 comes from the
  // byte's own range check and not from the conversion of the argument.
  const struct {
    int value;
    int error;
  } byte_cases[] = {{0, 0}, {1, 0}, {255, 0}, {256, 6}, {-1, 6}, {-32768, 6}, {32767, 6}};
  for (const auto& c : byte_cases) {
    SCOPED_TRACE(c.value);
    // Byte has no public constructor from a number, so it starts at 0 and not at -99.
    Byte value;
    EXPECT_EQ(error_of([&] { value = narrow_to_byte(c.value); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value.value(), c.value);
    }
  }
}

// The operators compute in int and check the result when it goes back into Int16, so nothing wraps
// on the way. 181 * 181 is 32761 and fits; 182 * 182 is 33124 and raises 6. The lowest value has
// no positive counterpart, so 0 - -32768 and -32768 * -1 both raise.
TEST(Int16Arithmetic, CheckedAtTheEdges) {
  const struct {
    char op;
    int a;
    int b;
    int value;
    int error;
  } cases[] = {
      {'+', 32766, 1, 32767, 0},   {'+', 32767, 1, 0, 6},       {'+', -32768, -1, 0, 6},
      {'-', -32767, 1, -32768, 0}, {'-', -32768, 1, 0, 6},      {'-', 0, -32768, 0, 6},
      {'*', 181, 181, 32761, 0},   {'*', 182, 182, 0, 6},       {'*', -32768, -1, 0, 6},
      {'*', 200, -163, -32600, 0}, {'*', -256, 128, -32768, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + c.op + std::to_string(c.b));
    Int16 value = -99;
    EXPECT_EQ(error_of([&] {
                // Made Int16 first, because on plain ints the operators below would be the
                // built-in ones and only the final assignment would check.
                const Int16 a = c.a;
                const Int16 b = c.b;
                value = c.op == '+' ? a + b : c.op == '-' ? a - b : a * b;
              }),
              c.error);
    if (c.error == 0) {
      EXPECT_EQ(value.value(), c.value);
    }
  }
  // The constructor checks as well, with no arithmetic involved.
  EXPECT_EQ(error_of([] { static_cast<void>(Int16(40000)); }), 6);
  EXPECT_EQ(error_of([] { static_cast<void>(Int16(-32769)); }), 6);
}

// Adding 1 to a byte of 255 is no error in itself, since the sum is the Int16 256; the 6 comes
// only when it is narrowed back. 254 + 1 makes the whole trip.
TEST(Int16Arithmetic, ByteGoesThroughInt16) {
  const Byte top = narrow_to_byte(255);
  const Int16 next = Int16(top) + 1;
  EXPECT_EQ(next.value(), 256);
  EXPECT_EQ(error_of([&] { narrow_to_byte(next); }), 6);
  EXPECT_EQ(narrow_to_byte(Int16(narrow_to_byte(254)) + 1).value(), 255);
}

// -32768 is the row to keep: its magnitude does not fit 16 bits, so writing a minus and then
// negating in that width would fail.
TEST(IntegerText, DecimalWithMinus) {
  const struct {
    int value;
    Text text;
  } cases[] = {{0, u"0"}, {7, u"7"}, {-5, u"-5"}, {32767, u"32767"}, {-32768, u"-32768"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(int16_to_text(c.value), c.text);
  }
  const struct {
    int value;
    Text text;
  } byte_cases[] = {{0, u"0"}, {9, u"9"}, {255, u"255"}};
  for (const auto& c : byte_cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(byte_to_text(narrow_to_byte(c.value)), c.text);
  }
}

TEST(NumberText, FifteenSignificantDigits) {
  const struct {
    double number;
    Text text;
  } cases[] = {
      {2.5, u"2.5"},
      {24, u"24"},
      {100, u"100"},
      {-0.4, u"-0.4"},
      {0.1 + 0.2, u"0.3"},
      {1.0 / 3, u"0.333333333333333"},
      {0, u"0"},
      {-0.0, u"0"},
      {0.0001, u"0.0001"},
      {0.00001, u"1E-05"},
      {-1.5e-7, u"-1.5E-07"},
      {123456789012345, u"123456789012345"},
      {1e15, u"1E+15"},
      {999999999999999.9, u"1E+15"},
      {123456789012345678.0, u"1.23456789012346E+17"},
      {1e100, u"1E+100"},
      {DBL_MAX, u"1.79769313486232E+308"},
      {kInf, u"INF"},
      {-kInf, u"-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(show(number_to_text(c.number)), show(c.text));
  }
}

// Takes "%.15G" as the reference. Negative zero must stay out of this list, because printf writes
// it as -0 and number_to_text as 0.
TEST(NumberText, AgreesWithPrintf) {
  const double numbers[] = {1,         -1,      0.5,    1e-300,        4.9e-324,
                            12345.678, 1e14,    1e16,   9.87654321e-5, 1234567890123456789.0,
                            0.1,       2.0 / 3, -1e-10, 5e15,          314.159265358979};
  for (const double n : numbers) {
    SCOPED_TRACE(n);
    // The longest result takes 22 characters: sign, 15 digits, point and an exponent such as
    // E-324.
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15G", n);
    EXPECT_EQ(show(number_to_text(n)), expected);
  }
}

// Positions count UTF-16 units from 1. Past the end the result is empty, but a position below 1
// raises 5, even on empty text. Position 3 of an "a" followed by a surrogate pair gives the pair's
// second half alone.
TEST(Text, LengthAndCharAt) {
  EXPECT_EQ(text_length(u""), 0);
  EXPECT_EQ(text_length(u"año"), 3);
  EXPECT_EQ(text_length(u"\U0001D11E"), 2);  // a pair counts as two units

  const struct {
    Text text;
    int position;
    Text result;
    int error;
  } cases[] = {
      {u"abc", 1, u"a", 0}, {u"abc", 3, u"c", 0},    {u"abc", 4, u"", 0},
      {u"", 1, u"", 0},     {u"abc", 32767, u"", 0}, {u"abc", 0, u"", 5},
      {u"abc", -1, u"", 5}, {u"", 0, u"", 5},        {u"a\U0001D11E", 3, u"\xDD1E", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.text) + " @" + std::to_string(c.position));
    // Not empty at the start, so that a row expecting empty text proves that the call assigned it.
    Text result = u"?";
    EXPECT_EQ(error_of([&] { result = char_at(c.text, c.position); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(result, c.result);
    }
  }
}

// Each unit maps to exactly one unit, so the length cannot change: ß stays as it is and does not
// become SS. The lone surrogate literals are split because a hex escape would take the b after it
// as one more digit.
TEST(Text, ToUpperSimpleMappingPerUnit) {
  const struct {
    Text text;
    Text upper;
  } cases[] = {
      {u"", u""},
      {u"año", u"AÑO"},
      {u"café", u"CAFÉ"},
      {u"straße", u"STRAßE"},
      {u"ÿ", u"\u0178"},
      {u"\u00b5", u"\u039c"},
      {u"σς", u"ΣΣ"},
      {u"\u01c6", u"\u01c4"},
      {u"\u0149", u"\u0149"},  // full mapping would make two characters
      {u"i\u0131", u"II"},
      {u"Abc 123 ¿?!", u"ABC 123 ¿?!"},
      {u"\U00010428", u"\U00010428"},  // a pair is two units, each left alone
      {u"a\xD800"
       u"b\xDC00",
       u"A\xD800"
       u"B\xDC00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.text));
    const Text upper = to_upper(c.text);
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(upper.size(), c.text.size());
  }
}

// The order is that of the UTF-16 units, and the result is exactly -1, 0 or 1. U+10000 is stored
// as a pair starting with 0xD800, so U+FFFF sorts after it despite its lower code point.
TEST(Text, CompareByCodeUnit) {
  const struct {
    Text a;
    Text b;
    int order;
  } cases[] = {
      {u"", u"", 0},
      {u"abc", u"abc", 0},
      {u"a", u"b", -1},
      {u"b", u"a", 1},
      {u"a", u"ab", -1},
      {u"ab", u"a", 1},
      {u"", u"a", -1},
      {u"A", u"a", -1},  // exact, not case-blind
      {u"é", u"f", 1},   // code units, not dictionary order
      {u"\uFFFF", u"\U00010000", 1},
      {u"zzzzzzzzzz", u"a", 1},  // sign only, not a distance
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.a) + " vs " + show(c.b));
    EXPECT_EQ(compare_text(c.a, c.b), c.order);
  }
  EXPECT_EQ(concat_text(u"Hola, ", u"mundo"), u"Hola, mundo");
  EXPECT_EQ(concat_text(u"", u"x"), u"x");
  EXPECT_EQ(concat_text(u"x", u""), u"x");
}

// The check is on the sum and not on the operands. DBL_MAX + 1 rounds back to DBL_MAX and passes,
// DBL_MAX + DBL_MAX is infinite, and kInf + -kInf is NaN; the last two raise 6.
TEST(AddNumbers, NonFiniteResultRaises) {
  const struct {
    double a;
    double b;
    double sum;
    int error;
  } cases[] = {
      {1, 2, 3, 0},
      {0.1, 0.2, 0.1 + 0.2, 0},
      {DBL_MAX, 1, DBL_MAX, 0},
      {DBL_MAX, -DBL_MAX, 0, 0},
      {DBL_MAX, DBL_MAX, 0, 6},
      {-DBL_MAX, -DBL_MAX, 0, 6},
      {kInf, -kInf, 0, 6},
      {kNan, 1, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
    double sum = -99;
    EXPECT_EQ(error_of([&] { sum = add_numbers(c.a, c.b); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(sum, c.sum);
    }
  }
}

// Valid text must survive both directions, including a NUL in the middle, for which both strings
// are built with an explicit length of 3; a plain literal would end at the NUL.
TEST(Utf8, RoundTripAndReplacement) {
  const struct {
    std::string utf8;
    Text text;
  } round_trips[] = {
      {"", u""},
      {"año €", u"año €"},
      {"\xF0\x9D\x84\x9E", u"\U0001D11E"},
      {std::string("a\0b", 3), Text(u"a\0b", 3)},
  };
  for (const auto& c : round_trips) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(from_utf8(c.utf8), c.text);
    EXPECT_EQ(to_utf8(c.text), c.utf8);
  }

  // Only one direction is tested, as the replacement character does not keep the bytes it stands
  // for. A sequence cut short gives one U+FFFD, not one a byte, and the character that broke it
  // off is kept: E2 82 followed by x gives U+FFFD and x.
  const struct {
    std::string utf8;
    Text text;
  } invalid_utf8[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"a\xC3", u"a\uFFFD"},
      {"\xE2\x82"
       "x",
       u"\uFFFDx"},
  };
  for (const auto& c : invalid_utf8) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(from_utf8(c.utf8), c.text);
  }

  // A surrogate without its partner is written as EF BF BD, the UTF-8 form of U+FFFD. A low one
  // before a high one is no pair, so that row gives two replacements.
  const struct {
    Text text;
    std::string utf8;
  } lone_surrogates[] = {
      {u"\xD800x", "\xEF\xBF\xBDx"},
      {u"x\xDC00", "x\xEF\xBF\xBD"},
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : lone_surrogates) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(to_utf8(c.text), c.utf8);
  }
}

}  // namespace
}  // namespace forms
