/*
 * Supplies fixed sample texts to feed into text boxes. The two tables are built on first use and
 * handed out by const reference, so callers share one copy that lives until the program ends.
 * Texts too long to write out are generated, either by repeating a piece or by filling with one
 * character.
 */
#include "inputs.hpp"

namespace reliability {

namespace {

// Whole pieces are appended until the length is reached, then the surplus is cut. Ten digits
// repeated to 1048576 take 104858 copies, 1048580 characters, and the last four go. The piece must
// not be empty unless the length is 0, or the loop would not end.
Text repeated(const Text& piece, std::size_t length) {
  Text out;
  while (out.size() < length)
    out += piece;
  out.resize(length);
  return out;
}

}  // namespace

const std::vector<Input>& hostile_inputs() {
  // Rows without a third value keep paste false. The NUL row is joined from a counted text because
  // a plain literal would end at its first NUL.
  static const std::vector<Input> table = {
      {"1 MB of digits", repeated(u"1234567890", 1 << 20), true},
      {"32767 characters", Text(32767, u'a'), true},
      {"32768 characters", Text(32768, u'a'), true},
      {"lone high surrogate", u"\xD800"},
      {"lone low surrogate", u"a\xDC00"},
      {"emoji", u"\xD83D\xDE00\xD83D\xDC4D"},
      {"right-to-left", u"\x202E\x05E9\x05DC\x05D5\x05DD 12"},
      {"NUL", Text(1, u'\0') + u"7"},
      {"control characters", u"\x01\x07\x08\x1B\x7F\x85"},
      {"1e308", u"1e308"},
      {"1e309", u"1e309"},
      {"nan", u"nan"},
      {"inf", u"inf"},
      {"0x10", u"0x10"},
      {"Arabic-Indic digits", u"\x0661\x0662\x0663"},
      {"  7  ", u"  7  "},
      {"+", u"+"},
      {"-", u"-"},
      {".", u"."},
      {"1e", u"1e"},
      {"1e-400", u"1e-400"},
      {"1073741824", u"1073741824"},
      {"-0.2", u"-0.2"},
      {"20 nines", u"99999999999999999999"},
      {"tab 5", u"\t5"},
  };
  return table;
}

const std::vector<Text>& ordinary_texts() {
  // Some numbers straddle the signed 16-bit limit: 32767 fits and 32768 does not; ten times 3276
  // is 32760, ten times 3277 is 32770.
  static const std::vector<Text> texts = {u"",         u"7",
                                          u"-3",       u"0",
                                          u"1",        u"2",
                                          u"3",        u"5",
                                          u"12",       u"20",
                                          u"2.5",      u"3.5",
                                          u"-0.6",     u"0.4",
                                          u"12abc",    u"hola",
                                          u"sol",      u"mar",
                                          u"pez",      u"abc def",
                                          u"PERRO fe", u"32767",
                                          u"-32768",   u"32768",
                                          u"3276",     u"3277",
                                          u"-5",       u"16383",
                                          u"1.25",     u" ",
                                          u"x",        u"\r",
                                          u"ab\rcd",   u"abcdefghijklmnopqrst",
                                          u"MaFbPcEd"};
  return texts;
}

Text long_text(std::size_t length, char16_t c) {
  return Text(length, c);
}

}  // namespace reliability
