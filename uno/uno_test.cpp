#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include "uno.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;

class Uno : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<uno::Programa>();

  // One number taken as the user takes it: typed into the box, then "GUARDAR NUMERO".
  void take(const Text& typed) {
    ASSERT_TRUE(s->type(typed));
    ASSERT_TRUE(s->press("cmdGuardar"));
  }

  // The three counts as "MOSTRAR DATOS" writes them: above, below and at zero.
  std::array<Text, 3> counts() const {
    return {s->caption("lblEntero"), s->caption("lblNegativo"), s->caption("lblNeutro")};
  }
};

TEST_F(Uno, OpensWithTheResultsHiddenAndTheFocusInTheBox) {
  EXPECT_EQ(s->form().caption(), u"Ejercicio 1");
  EXPECT_EQ(s->focus(), "txtNumero");
  EXPECT_TRUE(s->visible("txtNumero"));
  EXPECT_TRUE(s->visible("cmdGuardar"));
  for (const char* hidden : {"fmrDato", "Command1", "lblEntero", "lblTotal", "Label1"})
    EXPECT_FALSE(s->visible(hidden)) << hidden;
  EXPECT_FALSE(s->press("Command1"));

  // Tab goes round the box and the button only.
  s->tab();
  EXPECT_EQ(s->focus(), "cmdGuardar");
  s->tab();
  EXPECT_EQ(s->focus(), "txtNumero");
}

struct Case {
  const char16_t* typed;
  int above, below, zero;  // how this number is counted
  bool overflow;           // run-time error 6, nothing counted
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << forms::to_utf8(c.typed) << '"';
}

class UnoNumber : public Uno, public ::testing::WithParamInterface<Case> {};

// One number, then nineteen zeros from an empty box: the counts show where the number went.
TEST_P(UnoNumber, IsCountedBySignAfterRounding) {
  const Case c = GetParam();
  take(c.typed);
  EXPECT_EQ(s->focus(), "txtNumero");
  if (c.overflow) {
    EXPECT_EQ(s->errors(), std::vector<int>{6});
    EXPECT_EQ(s->text("txtNumero"), c.typed);
    // The user corrects the text and goes on to a full series.
    ASSERT_TRUE(s->clear());
  } else {
    EXPECT_TRUE(s->errors().empty());
    EXPECT_EQ(s->text("txtNumero"), u"");
  }
  const int left = c.overflow ? 20 : 19;
  for (int i = 0; i < left; ++i)
    take(u"");
  ASSERT_TRUE(s->press("Command1"));

  const auto text = [](int n) { return forms::from_utf8(std::to_string(n)); };
  EXPECT_EQ(counts(), (std::array<Text, 3>{text(c.above), text(c.below), text(c.zero + left)}));
  EXPECT_EQ(s->errors().size(), c.overflow ? 1U : 0U);
  EXPECT_TRUE(s->messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, UnoNumber,
    ::testing::Values(Case{u"7", 1, 0, 0, false}, Case{u"-7", 0, 1, 0, false},
                      Case{u"0", 0, 0, 1, false}, Case{u"", 0, 0, 1, false},
                      Case{u"hola", 0, 0, 1, false}, Case{u"12abc", 1, 0, 0, false},
                      Case{u"2.5", 1, 0, 0, false}, Case{u"0.5", 0, 0, 1, false},
                      Case{u"0.4", 0, 0, 1, false}, Case{u"-0.4", 0, 0, 1, false},
                      Case{u"-0.6", 0, 1, 0, false}, Case{u"-1.5", 0, 1, 0, false},
                      Case{u"32767", 1, 0, 0, false}, Case{u"-32768", 0, 1, 0, false},
                      Case{u"32768", 0, 0, 0, true}, Case{u"-32769", 0, 0, 0, true},
                      Case{u"1e10", 0, 0, 0, true}));

TEST_F(Uno, TwentiethPressLocksTheInputAndShowsTheResults) {
  for (int i = 0; i < 10; ++i)
    take(u"1");
  for (int i = 0; i < 5; ++i)
    take(u"-1");
  for (int i = 0; i < 4; ++i)
    take(u"");

  // Nineteen taken: nothing of the results yet.
  EXPECT_FALSE(s->visible("fmrDato"));
  EXPECT_FALSE(s->visible("Command1"));
  EXPECT_TRUE(s->enabled("txtNumero"));
  EXPECT_TRUE(s->enabled("cmdGuardar"));
  EXPECT_EQ(s->focus(), "txtNumero");

  ASSERT_TRUE(s->type(u"0"));
  ASSERT_TRUE(s->press("cmdGuardar"));
  EXPECT_EQ(s->text("txtNumero"), u"");
  EXPECT_FALSE(s->enabled("txtNumero"));
  EXPECT_FALSE(s->enabled("cmdGuardar"));
  EXPECT_TRUE(s->visible("fmrDato"));
  EXPECT_TRUE(s->visible("Command1"));
  EXPECT_EQ(s->caption("lblTotal"), u"TOTAL");
  EXPECT_EQ(s->caption("Label2"), Text(34, u'-'));
  EXPECT_EQ(counts(), (std::array<Text, 3>{u"", u"", u""}));
  EXPECT_EQ(s->focus(), "Command1");

  // Only "MOSTRAR DATOS" takes input now.
  EXPECT_FALSE(s->press("cmdGuardar"));
  EXPECT_FALSE(s->click_into("txtNumero"));
  s->tab();
  EXPECT_EQ(s->focus(), "Command1");

  ASSERT_TRUE(s->press("Command1"));
  EXPECT_EQ(counts(), (std::array<Text, 3>{u"10", u"5", u"5"}));
  ASSERT_TRUE(s->press("Command1"));
  EXPECT_EQ(counts(), (std::array<Text, 3>{u"10", u"5", u"5"}));
  EXPECT_TRUE(s->message_boxes().empty());
}

TEST_F(Uno, AnOverflowMidSeriesCountsNothingAndTheSeriesGoesOn) {
  for (int i = 0; i < 5; ++i)
    take(u"3");
  take(u"40000");
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(s->text("txtNumero"), u"40000");
  EXPECT_EQ(s->focus(), "txtNumero");
  EXPECT_TRUE(s->enabled("cmdGuardar"));

  ASSERT_TRUE(s->clear());
  for (int i = 0; i < 14; ++i)
    take(u"-2");
  EXPECT_FALSE(s->visible("fmrDato"));  // 19 taken, the refused one not among them
  take(u"-2");
  ASSERT_TRUE(s->press("Command1"));
  EXPECT_EQ(counts(), (std::array<Text, 3>{u"5", u"15", u"0"}));
}

}  // namespace
