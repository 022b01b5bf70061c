/*
 * Runs the dos form in a headless host and checks the table it fills, the error that can cut it
 * short, and which controls are enabled in each state. One parameterised suite covers the typed
 * numbers, including those at the 16-bit limits. The other tests follow the user through
 * generating, clearing and generating again.
 */
#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include "dos.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;

// Builds the host's name for an array element: "Label15" and 3 give "Label15(3)".
std::string element(const char* array, int i) {
  return std::string(array) + "(" + std::to_string(i) + ")";
}

class Dos : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<dos::Programa>();

  // Row i as the user reads it: number, multiplier, product.
  std::array<Text, 3> row(int i) const {
    return {s->caption(element("Label15", i)), s->caption(element("Label14", i)),
            s->caption(element("Label17", i))};
  }
};

// Before a table exists, generating is possible, clearing is not, and all thirty labels are blank.
TEST_F(Dos, OpensWithRegenerarDisabledAndFocusInTheBox) {
  EXPECT_FALSE(s->enabled("cmdRegenerar"));
  EXPECT_TRUE(s->enabled("cmdGenerar"));
  EXPECT_EQ(s->focus(), "txtNumero");
  EXPECT_EQ(s->form().caption(), u"Label17()");
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(row(i), (std::array<Text, 3>{u"", u"", u""}));
}

// rows counts complete rows; with overflow set, the row after them is expected to be half filled,
// unless the number itself did not fit.
struct Case {
  const char16_t* typed;
  int number;     // the table of this number
  int rows;       // rows filled completely
  bool overflow;  // run-time error 6
};

class DosTable : public Dos, public ::testing::WithParamInterface<Case> {};

// Presses the button once and compares every row with products worked out here in int, which is
// wide enough for ten times any 16-bit number.
TEST_P(DosTable, FillsRowsUntilTheProductOverflows) {
  const Case c = GetParam();
  ASSERT_TRUE(s->type(c.typed));
  ASSERT_TRUE(s->press("cmdGenerar"));

  EXPECT_EQ(s->errors(), c.overflow ? std::vector<int>{6} : std::vector<int>{});
  // No complete row together with an overflow means that the number was refused on reading. Any
  // number that fits completes at least row 0, since its product is the number itself.
  if (c.rows == 0 && c.overflow) {
    // Failed before anything changed: the typed text stays, the input is not locked.
    EXPECT_EQ(s->text("txtNumero"), c.typed);
    EXPECT_TRUE(s->enabled("txtNumero"));
    EXPECT_TRUE(s->enabled("cmdGenerar"));
    EXPECT_FALSE(s->enabled("cmdRegenerar"));
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(row(i), (std::array<Text, 3>{u"", u"", u""}));
    return;
  }
  const Text n = forms::from_utf8(std::to_string(c.number));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const Text r = forms::from_utf8(std::to_string(i + 1));
    const Text product = forms::from_utf8(std::to_string(c.number * (i + 1)));
    if (i < c.rows) {
      EXPECT_EQ(row(i), (std::array<Text, 3>{n, r, product}));
    } else if (i == c.rows) {
      EXPECT_EQ(row(i), (std::array<Text, 3>{n, r, u""}));  // number and multiplier, no product
    } else {
      EXPECT_EQ(row(i), (std::array<Text, 3>{u"", u"", u""}));
    }
  }
  EXPECT_EQ(s->text("txtNumero"), u"");
  // A table cut short locks the input just like a full one.
  EXPECT_FALSE(s->enabled("txtNumero"));
  EXPECT_FALSE(s->enabled("cmdGenerar"));
  EXPECT_TRUE(s->enabled("cmdRegenerar"));
  // The pressed button is disabled by its own handler, so the focus ends on the button that is
  // still usable.
  EXPECT_EQ(s->focus(), "cmdRegenerar");
}

// The 16-bit range reaches one further below zero, so the two signs can differ. 16384 * 2 = 32768
// overflows after one row, while -16384 * 2 = -32768 fits and the third row fails. 3276 * 10 =
// 32760 fits in full. 2.5 and 3.5 become 2 and 4, halves going to even.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DosTable,
    ::testing::Values(Case{u"7", 7, 10, false}, Case{u"-5", -5, 10, false}, Case{u"", 0, 10, false},
                      Case{u"2.5", 2, 10, false}, Case{u"3.5", 4, 10, false},
                      Case{u"12abc", 12, 10, false}, Case{u"hola", 0, 10, false},
                      Case{u"3276", 3276, 10, false}, Case{u"-3276", -3276, 10, false},
                      Case{u"3277", 3277, 9, true}, Case{u"-3277", -3277, 9, true},
                      Case{u"16384", 16384, 1, true}, Case{u"-16384", -16384, 2, true},
                      Case{u"32767", 32767, 1, true}, Case{u"-32768", -32768, 1, true},
                      Case{u"32768", 0, 0, true}, Case{u"40000", 0, 0, true}),
    [](const auto& info) {
      // The typed text, spelled so that a test name can hold it: "-5" is "menos5".
      std::string name;
      // Characters other than minus and point are copied as they are, so new cases should keep to
      // ASCII letters and digits. An empty text becomes "vacio", as a test name part may not be
      // empty.
      for (const char16_t c : std::u16string_view(info.param.typed)) {
        if (c == u'-')
          name += "menos";
        else if (c == u'.')
          name += "punto";
        else
          name += static_cast<char>(c);
      }
      return name.empty() ? std::string("vacio") : name;
    });

TEST_F(Dos, RegenerarEmptiesTheTableAndUnlocksTheInput) {
  s->type(u"7");
  s->press("cmdGenerar");
  ASSERT_TRUE(s->press("cmdRegenerar"));

  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(row(i), (std::array<Text, 3>{u"", u"", u""}));
  // Clearing leaves the fixed "X " and dash labels alone.
  EXPECT_EQ(s->caption("Label4"), u"X ");
  EXPECT_EQ(s->caption(element("Label16", 0)), Text(33, u'-'));
  EXPECT_TRUE(s->enabled("txtNumero"));
  EXPECT_TRUE(s->enabled("cmdGenerar"));
  EXPECT_FALSE(s->enabled("cmdRegenerar"));
  EXPECT_EQ(s->focus(), "txtNumero");

  // A second table with a new number.
  ASSERT_TRUE(s->type(u"9"));
  ASSERT_TRUE(s->press("cmdGenerar"));
  EXPECT_EQ(row(9), (std::array<Text, 3>{u"9", u"10", u"90"}));
  EXPECT_TRUE(s->errors().empty());
}

// An empty box counts as 0, so the first press already makes a table and locks both the box and
// cmdGenerar.
TEST_F(Dos, OnlyOneButtonCanBePressedInEachState) {
  EXPECT_FALSE(s->press("cmdRegenerar"));
  s->press("cmdGenerar");
  EXPECT_FALSE(s->press("cmdGenerar"));
  EXPECT_FALSE(s->type_into("txtNumero", u"5"));
}

TEST_F(Dos, AfterAnOverflowInARowTheUserCanStartAgain) {
  s->type(u"3277");
  s->press("cmdGenerar");
  ASSERT_EQ(s->errors(), std::vector<int>{6});
  ASSERT_TRUE(s->press("cmdRegenerar"));
  ASSERT_TRUE(s->type(u"3"));
  ASSERT_TRUE(s->press("cmdGenerar"));
  // Row 9 is the one that 3277 left without a product, so a full row here shows that the new table
  // went past the earlier stop.
  EXPECT_EQ(row(9), (std::array<Text, 3>{u"3", u"10", u"30"}));
}

}  // namespace
