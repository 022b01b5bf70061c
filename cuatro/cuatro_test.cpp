/*
 * Runs the cuatro form in a headless host and checks its two halves: the number in txtValor that
 * sets the shown size and the limit of txtTexto, and the press of cmdOtro that copies the last
 * five characters into Label6. Two parameterised suites cover numbers and texts, and single tests
 * cover what depends on keystrokes or on several presses in a row. Run-time errors are read from
 * the host as a list of numbers in the order raised, so a test can check both the error and the
 * state it left behind.
 */
#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include "cuatro.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;
using Labels = std::array<Text, 5>;
using Errors = std::vector<int>;

class Cuatro : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<cuatro::Programa>();

  // Reads Label6(0) to Label6(4) by index; a label that was not written gives an empty text.
  Labels labels() const {
    Labels out;
    for (int i = 0; i < 5; ++i)
      out[i] = s->caption("Label6(" + std::to_string(i) + ")");
    return out;
  }
  // Reads the limit from the control itself; 0 stands for no limit.
  std::int32_t limit() { return s->form().text_box("txtTexto").max_length(); }
  // Puts a number into txtValor as one edit.
  void valor(const Text& number) {
    ASSERT_TRUE(s->click_into("txtValor"));
    ASSERT_TRUE(s->clear());
    // Pasting raises one Change for the whole number. Typing "-3" would first raise error 13 for
    // the lone minus, and typing "12" would pass through a limit of 2. An empty number leaves the
    // box cleared.
    if (!number.empty()) {
      ASSERT_TRUE(s->paste(number));
    }
  }
};

TEST_F(Cuatro, OpensWithTheHiddenButtonAndFocusInTheValueBox) {
  EXPECT_EQ(s->form().caption(), u"Ejercicio 4");
  EXPECT_EQ(s->focus(), "txtValor");
  EXPECT_FALSE(s->visible("cmdmostrar"));
  EXPECT_TRUE(s->visible("cmdOtro"));
  EXPECT_EQ(s->caption("lblTamaño"), u"");
  EXPECT_EQ(s->caption("Label2"), Text(45, u'-'));
  EXPECT_EQ(labels(), Labels{});
  // No number has been entered yet, so the text box starts without a limit.
  EXPECT_EQ(limit(), 0);
  EXPECT_FALSE(s->press("cmdmostrar"));

  // Tab passes over the hidden button.
  s->tab();
  EXPECT_EQ(s->focus(), "txtTexto");
  s->tab();
  EXPECT_EQ(s->focus(), "cmdOtro");
  s->tab();
  EXPECT_EQ(s->focus(), "txtValor");
}

TEST_F(Cuatro, EachKeystrokeShowsTwiceTheNumberAndSetsTheLimit) {
  ASSERT_TRUE(s->type(u"1"));
  EXPECT_EQ(s->caption("lblTamaño"), u"2");
  // The box now holds "12", so the size is worked out anew from the whole text: 24, not 2 followed
  // by 4.
  ASSERT_TRUE(s->type(u"2"));
  EXPECT_EQ(s->caption("lblTamaño"), u"24");

  ASSERT_TRUE(s->type_into("txtTexto", Text(24, u'x')));
  // type goes to the focused box, here txtTexto, which is full at 24.
  EXPECT_FALSE(s->type(u"y"));
  EXPECT_EQ(s->text("txtTexto"), Text(24, u'x'));
  EXPECT_TRUE(s->errors().empty());
}

// One number with the caption, limit and errors it must lead to. The expected limit is 10 wherever
// the new one is not accepted.
struct ValueCase {
  const char* what;
  const char16_t* number;  // pasted into txtValor after the limit 10 was set and the box emptied
  const char16_t* shown;   // lblTamaño
  std::int32_t limit;
  Errors errors;
};

class CuatroValue : public Cuatro, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(CuatroValue, ShowsTheDoubleAndLimitsTheText) {
  const ValueCase c = GetParam();
  // Gives every case the same start: 5 sets the limit to 10, and emptying the box shows "0" but
  // keeps that limit. A case that ends with "0" or 10 therefore shows that the caption or the
  // limit was not replaced, except where the number itself yields that value.
  valor(u"5");
  valor(u"");
  ASSERT_EQ(s->caption("lblTamaño"), u"0");
  ASSERT_EQ(limit(), 10);

  valor(c.number);
  EXPECT_EQ(s->caption("lblTamaño"), c.shown);
  EXPECT_EQ(limit(), c.limit);
  EXPECT_EQ(s->errors(), c.errors);
  // The typed number stays in the box even when its Change handler raised an error.
  EXPECT_EQ(s->text("txtValor"), c.number);
}

// The overflow cases stop at different steps. 1073741824 doubles to 2147483648, which is shown but
// is one too large for a limit; 1e308 already fails in the doubling, so the caption stays "0".
// 1073741823.5 doubles to exactly the largest 32-bit value and is accepted. With -0.2 the double
// -0.4 rounds to 0, which lifts the limit instead of being refused.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CuatroValue,
    ::testing::Values(ValueCase{"twelve", u"12", u"24", 24, {}},
                      ValueCase{"zero_no_limit", u"0", u"0", 0, {}},
                      ValueCase{"half_down_to_even", u"1.25", u"2.5", 2, {}},
                      ValueCase{"half_up_to_even", u"1.75", u"3.5", 4, {}},
                      // The double is rounded, not twice the rounded number: 5, not 4.
                      ValueCase{"double_rounded", u"2.5", u"5", 5, {}},
                      ValueCase{"blanks_around", u" 7 ", u"14", 14, {}},
                      ValueCase{"negative_rounds_to_zero", u"-0.2", u"-0.4", 0, {}},
                      // A negative limit is refused; the one in force stays.
                      ValueCase{"negative", u"-3", u"-6", 10, {5}},
                      ValueCase{"largest_limit", u"1073741823.5", u"2147483647", 2147483647, {}},
                      ValueCase{"limit_overflow", u"1073741824", u"2147483648", 10, {6}},
                      ValueCase{"double_overflow", u"1e308", u"0", 10, {6}},
                      ValueCase{"minus_alone", u"-", u"0", 10, {13}},
                      ValueCase{"letters", u"abc", u"0", 10, {13}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Cuatro, AMinusSignAsFirstKeystrokeIsNoNumber) {
  EXPECT_TRUE(s->type(u"-"));
  EXPECT_EQ(s->errors(), Errors{13});
  // Parsing fails before the caption is set, so it is still blank as on opening.
  EXPECT_EQ(s->caption("lblTamaño"), u"");
  EXPECT_EQ(s->text("txtValor"), u"-");

  // The next keystroke makes it a negative number.
  EXPECT_TRUE(s->type(u"4"));
  EXPECT_EQ(s->errors(), (Errors{13, 5}));
  EXPECT_EQ(s->caption("lblTamaño"), u"-8");
  // -8 is refused, and the limit in force was the initial 0.
  EXPECT_EQ(limit(), 0);
}

// An empty box shows "0" but does not set a limit of 0, which would mean unlimited: the limit of
// 10 from the number 5 still stops the eleventh character.
TEST_F(Cuatro, EmptyingTheValueByHandShowsZeroAndKeepsTheLimit) {
  ASSERT_TRUE(s->type(u"5"));
  ASSERT_TRUE(s->clear());
  EXPECT_EQ(s->caption("lblTamaño"), u"0");
  ASSERT_TRUE(s->type_into("txtTexto", Text(10, u'x')));
  EXPECT_FALSE(s->type(u"y"));
  EXPECT_TRUE(s->errors().empty());
}

TEST_F(Cuatro, TheLimitCountsALineBreakAsTwo) {
  ASSERT_TRUE(s->type(u"3"));  // limit 6
  ASSERT_TRUE(s->type_into("txtTexto", u"ABCDE"));
  // Five of six places are taken, and a line break needs two.
  EXPECT_FALSE(s->type(u"\r"));
  EXPECT_EQ(s->text("txtTexto"), u"ABCDE");

  ASSERT_TRUE(s->clear());
  ASSERT_TRUE(s->type(u"AB\rC"));
  EXPECT_EQ(s->text("txtTexto"), u"AB\r\nC");
  EXPECT_EQ(s->text("txtTexto").size(), 5U);

  // A paste is cut to fit, and a line break goes in whole or not at all.
  ASSERT_TRUE(s->clear());
  // The break does not fit in the one place left, and F after it is dropped too. In the next paste
  // the break fills places 5 and 6 exactly, so just F is cut.
  ASSERT_TRUE(s->paste(u"ABCDE\r\nF"));
  EXPECT_EQ(s->text("txtTexto"), u"ABCDE");
  ASSERT_TRUE(s->clear());
  ASSERT_TRUE(s->paste(u"ABCD\r\nF"));
  EXPECT_EQ(s->text("txtTexto"), u"ABCD\r\n");
}

// One number and text with the labels and errors after a press. The limit from the number must
// leave room for the whole text; long texts use 0 to have no limit.
struct PressCase {
  const char* what;
  Text number;  // in txtValor
  Text text;    // pasted into txtTexto
  Labels shown;
  Errors errors;
};

class CuatroPress : public Cuatro, public ::testing::WithParamInterface<PressCase> {};

TEST_P(CuatroPress, ShowsTheLastFiveCharacters) {
  const PressCase& c = GetParam();
  valor(c.number);
  // valor leaves the focus in the number box, so the text box has to be entered before the paste.
  ASSERT_TRUE(s->click_into("txtTexto"));
  if (!c.text.empty()) {
    ASSERT_TRUE(s->paste(c.text));
  }
  // Stops the case if the limit cut the paste, since the expected labels would then belong to
  // another text.
  ASSERT_EQ(s->text("txtTexto"), c.text);
  const std::int32_t limit_before = limit();

  ASSERT_TRUE(s->press("cmdOtro"));
  EXPECT_EQ(labels(), c.shown);
  EXPECT_EQ(s->errors(), c.errors);
  // Emptying txtValor during a press shows size 0 but must not touch the limit.
  EXPECT_EQ(limit(), limit_before);
  if (c.errors.empty()) {
    EXPECT_EQ(s->text("txtValor"), u"");
    EXPECT_EQ(s->text("txtTexto"), u"");
    EXPECT_EQ(s->caption("lblTamaño"), u"0");
    EXPECT_EQ(s->focus(), "txtValor");
  } else {
    // The run stopped inside the hidden button: the boxes keep their texts.
    EXPECT_EQ(s->text("txtValor"), c.number);
    EXPECT_EQ(s->text("txtTexto"), c.text);
    // The press put the focus on cmdOtro, and the step that moves it to txtValor was not reached.
    EXPECT_EQ(s->focus(), "cmdOtro");
  }
}

// Exactly length characters, ending in VWXYZ. The length must be at least 5, as the subtraction is
// unsigned.
Text long_text(std::size_t length) {
  Text t(length - 5, u'a');
  return t + u"VWXYZ";
}

// With "ABCD" the first position is 4 - 5 + 1 = 0, so the first read fails and no label is
// written. With "XYZAB\r\nC", eight characters long, positions 4 to 8 are shown, and the two
// halves of the line break take a label each. At 32768 the length itself no longer fits, so
// nothing is shown.
INSTANTIATE_TEST_SUITE_P(
    Texts, CuatroPress,
    ::testing::Values(
        PressCase{"seven", u"5", u"ABCDEFG", {u"C", u"D", u"E", u"F", u"G"}, {}},
        PressCase{"five", u"5", u"HOLA!", {u"H", u"O", u"L", u"A", u"!"}, {}},
        PressCase{"empty", u"5", u"", {}, {}}, PressCase{"one", u"5", u"A", {}, {5}},
        PressCase{"four", u"5", u"ABCD", {}, {5}},
        PressCase{"line_break", u"5", u"XYZAB\r\nC", {u"A", u"B", u"\r", u"\n", u"C"}, {}},
        PressCase{"unlimited", u"0", long_text(1000), {u"V", u"W", u"X", u"Y", u"Z"}, {}},
        // The fifth pass is done when the position steps past 32767.
        PressCase{"max", u"0", long_text(32767), {u"V", u"W", u"X", u"Y", u"Z"}, {6}},
        PressCase{"too_long", u"0", long_text(32768), {}, {6}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Cuatro, ALaterRunOverwritesAllFiveAndAnEmptyOneNone) {
  valor(u"5");
  ASSERT_TRUE(s->type_into("txtTexto", u"HOLA!"));
  ASSERT_TRUE(s->press("cmdOtro"));
  // No click is needed: the press gave the focus back to txtValor.
  ASSERT_TRUE(s->type(u"5"));
  ASSERT_TRUE(s->type_into("txtTexto", u"12345678"));
  ASSERT_TRUE(s->press("cmdOtro"));
  EXPECT_EQ(labels(), (Labels{u"4", u"5", u"6", u"7", u"8"}));
  // Both boxes are empty now, so the hidden button returns before its loop and the labels keep 4
  // to 8.
  ASSERT_TRUE(s->press("cmdOtro"));
  EXPECT_EQ(labels(), (Labels{u"4", u"5", u"6", u"7", u"8"}));
  EXPECT_TRUE(s->errors().empty());
}

TEST_F(Cuatro, APressWithNothingTypedLeavesTheSizeEmpty) {
  // Emptying an empty box raises no Change, so the size stays blank.
  ASSERT_TRUE(s->press("cmdOtro"));
  EXPECT_EQ(s->caption("lblTamaño"), u"");
  EXPECT_EQ(labels(), Labels{});
  EXPECT_EQ(s->focus(), "txtValor");
  EXPECT_TRUE(s->errors().empty());
}

TEST_F(Cuatro, AfterAShortTextTheUserGoesOn) {
  valor(u"5");
  ASSERT_TRUE(s->type_into("txtTexto", u"ABC"));
  ASSERT_TRUE(s->press("cmdOtro"));
  ASSERT_EQ(s->errors(), Errors{5});
  // The failed press kept "ABC", so this completes it to five characters. The press that follows
  // must start again at Label6(0), although the failed one had already moved the counter there.
  ASSERT_TRUE(s->type_into("txtTexto", u"DE"));
  ASSERT_TRUE(s->press("cmdOtro"));
  EXPECT_EQ(labels(), (Labels{u"A", u"B", u"C", u"D", u"E"}));
  EXPECT_EQ(s->text("txtTexto"), u"");
  EXPECT_EQ(s->focus(), "txtValor");
}

}  // namespace
