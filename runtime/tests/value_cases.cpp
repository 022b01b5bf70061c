/*
 * Builds lists of test inputs: texts that look more or less like numbers, doubles, UTF-8 byte
 * strings and UTF-16 texts. The lists join fixed edge cases or full sweeps over small ranges with
 * a long run of random cases. Each list function seeds its own Draw with a constant, so no list
 * depends on which others were built before it. Within a function the draws share one state, so
 * adding, removing or moving a draw changes the random cases after it. Only inputs are returned,
 * with no expected results, and duplicates are kept.
 */
#include "value_cases.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace forms::cases {

// The stored state moves only by the addition; the shifts and multiplications scramble the copy in
// z. The step is odd, so repeated 64-bit addition visits every value before it comes round again.
// Unsigned overflow wraps and is part of the method. Changing any constant here changes the random
// cases of every list.
std::uint64_t Draw::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

namespace {

// A count of 0 gives an empty text, which lets the caller build numbers with no digits before or
// after the point. Leading zeros are not avoided.
Text digits(Draw& d, int count) {
  Text out;
  for (int i = 0; i < count; ++i)
    out += static_cast<char16_t>(u'0' + d.below(10));
  return out;
}

// Assembles a text from left to right: blank, sign, digits, fraction, exponent, tail. Each part is
// optional or may come out empty, so the result can also be "", "-", "." or "e5", and a caller
// must not take it for a valid number.
Text random_number_text(Draw& d) {
  Text t;
  if (d.below(4) == 0) t += d.below(2) == 0 ? u" " : u"\t ";
  if (d.below(3) == 0) t += d.below(2) == 0 ? u'-' : u'+';
  // One text in ten draws its length from 0 to 399 digits, far more than a double can hold; the
  // others stay between 0 and 21.
  const int length = d.below(10) == 0 ? d.below(400) : d.below(22);
  t += digits(d, length);
  if (d.below(2) == 0) {
    t += u'.';
    t += digits(d, d.below(10) == 0 ? d.below(400) : d.below(22));
    if (d.below(4) == 0) t += u'5';  // a half, or close to one
  }
  if (d.below(3) == 0) {
    t += d.below(2) == 0 ? u'e' : u'E';
    if (d.below(2) == 0) t += d.below(2) == 0 ? u'-' : u'+';
    // Around the range's ends mostly, now and then far past them.
    const int exponent = d.below(8) == 0 ? d.below(100000) : d.below(340);
    t += from_utf8(std::to_string(exponent));
  }
  // Three draws in eight add a tail. What ".5" does depends on what stands before it: "12" becomes
  // the plain number "12.5", while "1.2" becomes "1.2.5" and "1e5" becomes "1e5.5".
  switch (d.below(8)) {
    case 0:
      t += u"abc";
      break;
    case 1:
      t += u"  ";
      break;
    case 2:
      t += u".5";
      break;
    default:
      break;
  }
  return t;
}

}  // namespace

std::vector<Text> number_texts() {
  // Many entries sit in pairs around a rounding limit. 2.4703282292062327e-324 lies just below
  // half the smallest subnormal and rounds to zero, while the same text ending in 8 lies just
  // above and rounds to that subnormal. 9007199254740993 is halfway between two doubles and goes
  // to the even 9007199254740992, but a 1 far down its fraction tips it to 9007199254740994. The
  // long entries show that neither length nor exponent alone decides the range: 400 zeros after
  // the point, a 1 and e400 make 0.1.
  std::vector<Text> texts = {u"",
                             u" ",
                             u"\t",
                             u"abc",
                             u"+",
                             u"-",
                             u".",
                             u"-.",
                             u"+.5",
                             u"5.",
                             u".5",
                             u"1e",
                             u"1e+",
                             u"1e-",
                             u"1e5",
                             u"1E-5",
                             u"1e+308",
                             u"1e309",
                             u"-1e309",
                             u"1e-324",
                             u"2e-324",
                             u"3e-324",
                             u"2.4703282292062327e-324",
                             u"2.4703282292062328e-324",
                             u"4.9406564584124654e-324",
                             u"2.2250738585072011e-308",
                             u"2.2250738585072014e-308",
                             u"1.7976931348623157e308",
                             u"1.7976931348623158e308",
                             u"1.7976931348623159e308",
                             u"1.797693134862315807e308",
                             u"179769313486231580793728971405301e276",
                             u"1e999999999999",
                             u"-1e999999999999",
                             u"1e-99999999999",
                             u"0e999999",
                             u"0.000e99999999999999999999",
                             u"-0",
                             u"-0.0",
                             u"00000",
                             u"0.5",
                             u"1.5",
                             u"2.5",
                             u"-0.5",
                             u"-1.5",
                             u"-2.5",
                             u"32767",
                             u"32767.5",
                             u"32766.5",
                             u"32767.49999999999",
                             u"-32768",
                             u"-32768.5",
                             u"-32767.5",
                             u"-32768.49999999999",
                             u"32768",
                             u"-32769",
                             u"2147483647.5",
                             u"2147483646.5",
                             u"-2147483648.5",
                             u"-2147483647.5",
                             u"2147483648",
                             u"0.49999999999999994",
                             u"0.50000000000000001",
                             u"0.5000000000000000000000000000001",
                             u"9007199254740993",
                             u"9007199254740992.5",
                             u"9007199254740993.0000000000000000001",
                             u"123456789012345678901234567890",
                             u"  12abc",
                             u"\t -3.5x",
                             u"12 34",
                             u"1..2",
                             u"1,5",
                             u"1.2.3",
                             u"1e5e5",
                             u"--1",
                             u"+-1",
                             u"\u0661\u0662",
                             u"\uff11\uff12",
                             u"1\u00a0",
                             u"\u00a01",
                             u"12\u2028",
                             u"0x10",
                             u"inf",
                             u"nan",
                             u"1e-320",
                             u"0.001e311",
                             u"0.0000001e316",
                             u"100000e-330",
                             u"1" + Text(400, u'0'),
                             u"0." + Text(400, u'0') + u"1",
                             u"0." + Text(400, u'0') + u"1e400",
                             u"1" + Text(308, u'0'),
                             u"1" + Text(309, u'0'),
                             Text(32767, u'7'),
                             Text(32768, u'9'),
                             u"." + Text(5000, u'9'),
                             u"1e" + Text(40, u'9'),
                             u"1e-" + Text(40, u'9')};
  Draw d(26);
  for (int i = 0; i < 30000; ++i)
    texts.push_back(random_number_text(d));
  return texts;
}

std::vector<double> numbers() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Comparing with == is not enough for these: 0.0 equals -0.0, and NaN does not equal itself. The
  // values next to 1e15 test rounding to 15 significant digits, where 999999999999999.4 stays at
  // 999999999999999 and 999999999999999.6 carries over to 1e15.
  std::vector<double> out = {0.0,
                             -0.0,
                             kInf,
                             -kInf,
                             std::numeric_limits<double>::quiet_NaN(),
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             DBL_TRUE_MIN,
                             -DBL_TRUE_MIN,
                             DBL_EPSILON,
                             1e15,
                             1e16,
                             999999999999999.0,
                             999999999999999.4,
                             999999999999999.5,
                             999999999999999.6,
                             9999999999999995.0,
                             1e-4,
                             1e-5,
                             0.000099999999999999995,
                             0.1,
                             0.2,
                             0.30000000000000004,
                             1.0 / 3.0,
                             2.0 / 3.0,
                             123456789012345.6,
                             0.1 + 0.2,
                             1e21,
                             1e22,
                             1e100,
                             1e-300,
                             5e-324};
  // Runs well past both ends of the signed and unsigned 16-bit ranges. Each whole number is paired
  // with a tie, on the negative side too: k = -3 gives -3 and -2.5.
  for (int k = -70000; k <= 70000; ++k) {
    out.push_back(k);
    out.push_back(k + 0.5);
  }
  for (const double edge : {32767.0, -32768.0, 2147483647.0, -2147483648.0}) {
    // A quarter is exact in binary at these sizes, so x gathers no error and the loop reaches edge
    // + 2, giving 17 values per edge.
    for (double x = edge - 2; x <= edge + 2; x += 0.25) {
      out.push_back(x);
      // The closest doubles above and below x catch a limit that is off by the smallest step, such
      // as the value just under 32767.5.
      out.push_back(std::nextafter(x, kInf));
      out.push_back(std::nextafter(x, -kInf));
    }
  }
  Draw d(126);
  for (int i = 0; i < 30000; ++i) {
    // memcpy: the WebAssembly toolchain's libc++ has no std::bit_cast.
    const std::uint64_t bits = d.next();
    double number = 0;
    // Reads the drawn bits as a double, so any pattern can turn up, including subnormals,
    // infinities and NaNs, and sizes spread over the whole exponent range.
    std::memcpy(&number, &bits, sizeof number);
    out.push_back(number);
    // Decimal fractions of a few digits, as pupils type them.
    out.push_back(static_cast<double>(d.below(2000001) - 1000000) / std::pow(10.0, d.below(8)));
  }
  return out;
}

std::vector<std::string> utf8_inputs() {
  // The string with a zero byte needs its explicit length, or it would end at "a". Literals are
  // split after \xFF and \xBF because a following "b" would be read as another hex digit. Several
  // entries stand on both sides of a UTF-8 limit: ED 9F BF is U+D7FF and well formed, ED A0 80
  // would be a surrogate; F4 8F BF BF is U+10FFFF, F4 90 80 80 lies past the end.
  std::vector<std::string> out = {"",
                                  "a\xC3\xB1o \xE2\x82\xAC",
                                  "\xF0\x9D\x84\x9E",
                                  std::string("a\0b", 3),
                                  "\xFF",
                                  "a\xFF"
                                  "b",
                                  "a\xC3",
                                  "\xE2\x82x",
                                  "\xC0\x80",
                                  "\xC1\xBF",
                                  "\xE0\x80\x80",
                                  "\xE0\x9F\xBF",
                                  "\xED\xA0\x80",
                                  "\xED\xBF\xBF",
                                  "\xED\x9F\xBF",
                                  "\xF0\x80\x80\x80",
                                  "\xF0\x8F\xBF\xBF",
                                  "\xF4\x90\x80\x80",
                                  "\xF4\x8F\xBF\xBF",
                                  "\xF5\x80\x80\x80",
                                  "\xF8\x88\x80\x80\x80",
                                  "\xFC\x84\x80\x80\x80\x80",
                                  "\x80",
                                  "\xBF\x80",
                                  "\xF0\x9D\x84",
                                  "\xF0\x9D",
                                  "\xF0",
                                  "\xEF\xBB\xBF"
                                  "bom",
                                  "\xEF\xBF\xBE\xEF\xBF\xBF"};
  // Every sequence of one and two bytes, and three-byte ones from every lead that is not ASCII.
  for (int a = 0; a < 256; ++a) {
    out.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      out.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
  }
  for (int a = 0xC0; a < 256; ++a) {
    // Continuation bytes run from 0x80 to 0xBF, so 0x70 to 0xCF covers them all with 16 wrong
    // bytes on either side. This keeps the sweep at 64 * 96 * 96 = 589824 strings instead of over
    // four million.
    for (int b = 0x70; b < 0xD0; ++b) {
      for (int c = 0x70; c < 0xD0; ++c)
        out.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
    }
  }
  // Random runs of bytes, mostly from the ranges that make and break sequences.
  static constexpr unsigned char kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                             0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                             0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  Draw d(226);
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int length = 1 + d.below(12);
    for (int k = 0; k < length; ++k) {
      // A third of the bytes are drawn from all 256 values, the rest from the table. sizeof serves
      // as the element count only because the elements are one byte wide.
      s += static_cast<char>(d.below(3) == 0 ? d.below(256) : kBytes[d.below(sizeof kBytes)]);
    }
    out.push_back(s);
  }
  return out;
}

std::vector<Text> utf16_inputs() {
  std::vector<Text> out;
  // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would never
  // end. Lone surrogates are included.
  for (int unit = 0; unit <= 0xFFFF; ++unit)
    out.push_back(Text(1, static_cast<char16_t>(unit)));
  // Holds the units on both sides of each change in UTF-8 length, such as 0x7F and 0x80 or 0x7FF
  // and 0x800, and the first and last high and low surrogates with their neighbours.
  static constexpr char16_t kUnits[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800,
                                        0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000,
                                        0xFFFD, 0xFFFF, 0x00F1, 0x20AC};
  for (const char16_t a : kUnits) {
    for (const char16_t b : kUnits) {
      // All 256 pairs and 4096 triples put surrogates in every order: D800 DC00 is a proper pair,
      // DC00 D800 is two lone halves, and D800 D800 DC00 is a lone half before a pair.
      out.push_back({a, b});
      for (const char16_t c : kUnits)
        out.push_back({a, b, c});
    }
  }
  Draw d(326);
  for (int i = 0; i < 20000; ++i) {
    Text t;
    const int length = 1 + d.below(10);
    for (int k = 0; k < length; ++k) {
      // Half the units come from the table, since a uniform draw hits a surrogate only once in 32
      // and would seldom form a pair.
      t += d.below(2) == 0 ? kUnits[d.below(sizeof kUnits / sizeof kUnits[0])]
                           : static_cast<char16_t>(d.below(0x10000));
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace forms::cases
