/*
 * Runs the form on the headless host, typing into the box and pressing the button, then checks
 * verdicts, errors, remaining text and focus. A parameterised test takes each input in a new
 * session, while the last test keeps one session through several presses to show that nothing
 * carries over.
 */
#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include "ocho.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;
using forms::headless::MessageBox;

constexpr const char16_t* kPrime = u"si es primo";
constexpr const char16_t* kNotPrime = u"no es primo";

class Ocho : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<ocho::Programa>();
};

TEST_F(Ocho, OpensWithTheFocusInTheBox) {
  EXPECT_EQ(s->form().caption(), u"Ejercicio 8");
  EXPECT_EQ(s->focus(), "txtNumero");
  EXPECT_EQ(s->caption("Label2"), Text(26, u'-'));
  s->tab();
  EXPECT_EQ(s->focus(), "Command1");
  // Only the box and the button are tab stops, so the second Tab wraps round to the start.
  s->tab();
  EXPECT_EQ(s->focus(), "txtNumero");
}

struct Case {
  const char16_t* typed;
  const char16_t* verdict;  // nullptr: run-time error 6 and no verdict
};

// GoogleTest finds this by argument type and uses it in failure messages, which then show the
// typed text.
void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << forms::to_utf8(c.typed) << '"';
}

class OchoVerdict : public Ocho, public ::testing::WithParamInterface<Case> {};

TEST_P(OchoVerdict, AnswersInABoxThenEmptiesTheBox) {
  const Case c = GetParam();
  std::vector<Text> shown_meanwhile;
  // Runs while the message box is up, so it records whether the number is still visible then; the
  // form empties the box only afterwards.
  s->on_message_box([&](HeadlessHost& host, const MessageBox&) {
    shown_meanwhile.push_back(host.text("txtNumero"));
    EXPECT_FALSE(host.type(u"1"));  // the window takes no input under the box
  });
  ASSERT_TRUE(s->type(c.typed));
  ASSERT_TRUE(s->press("Command1"));

  // The error cuts the click handler short, so neither the clearing nor the return of focus
  // happens.
  if (c.verdict == nullptr) {
    EXPECT_EQ(s->errors(), std::vector<int>{6});
    EXPECT_TRUE(s->messages().empty());
    EXPECT_EQ(s->text("txtNumero"), c.typed);
    EXPECT_EQ(s->focus(), "Command1");  // where the user's click left it
    return;
  }
  EXPECT_TRUE(s->errors().empty());
  EXPECT_EQ(s->messages(), std::vector<Text>{c.verdict});
  EXPECT_EQ(shown_meanwhile, std::vector<Text>{c.typed});
  EXPECT_EQ(s->text("txtNumero"), u"");
  EXPECT_EQ(s->focus(), "txtNumero");
}

// Halves round to the even neighbour: 2.5 gives 2, prime, and 3.5 gives 4, not prime. Text with no
// leading number counts as 0. 32749 is the largest prime in range, and 32761 is 181 * 181, so its
// only divisor is the last one tried.
INSTANTIATE_TEST_SUITE_P(
    Numbers, OchoVerdict,
    ::testing::Values(Case{u"0", kNotPrime}, Case{u"1", kNotPrime}, Case{u"-7", kNotPrime},
                      Case{u"-32768", kNotPrime}, Case{u"2", kPrime}, Case{u"3", kPrime},
                      Case{u"4", kNotPrime}, Case{u"9", kNotPrime}, Case{u"25", kNotPrime},
                      Case{u"49", kNotPrime}, Case{u"97", kPrime}, Case{u"32749", kPrime},
                      Case{u"32761", kNotPrime}, Case{u"32767", kNotPrime}, Case{u"7.4", kPrime},
                      Case{u"2.5", kPrime}, Case{u"3.5", kNotPrime}, Case{u"", kNotPrime},
                      Case{u"hola", kNotPrime}, Case{u"13abc", kPrime}, Case{u"32768", nullptr},
                      Case{u"-40000", nullptr}));

TEST_F(Ocho, EachPressJudgesOnlyTheNumberNowInTheBox) {
  for (const char16_t* typed : {u"7", u"8", u"", u"11"}) {
    ASSERT_TRUE(s->type(typed));
    ASSERT_TRUE(s->press("Command1"));
  }
  EXPECT_EQ(s->messages(), (std::vector<Text>{kPrime, kNotPrime, kNotPrime, kPrime}));

  // After a refused number the user corrects the text and goes on.
  ASSERT_TRUE(s->type(u"99999"));
  ASSERT_TRUE(s->press("Command1"));
  // The refused press left the focus on the button and 99999 in the box, so the user has to go
  // back and clear it before typing.
  ASSERT_TRUE(s->click_into("txtNumero"));
  ASSERT_TRUE(s->clear());
  ASSERT_TRUE(s->type(u"5"));
  ASSERT_TRUE(s->press("Command1"));
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(s->messages().back(), kPrime);
  EXPECT_EQ(s->focus(), "txtNumero");
}

}  // namespace
