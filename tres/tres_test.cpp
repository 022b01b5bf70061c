/*
 * Checks tres::Programa through a headless host: a text goes into one box, a position into the
 * other, and a press either shows a character, gives a message or raises a run-time error. The
 * parameterised cases first put a known Z into the label, so that an unchanged label can be told
 * from a rewritten one.
 */
#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include "tres.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;

// The program appends the rejected position directly to this text, with no space between.
constexpr const char16_t* kPast =
    u"El numero de la posicion e mayor a la longitud de la palabra porfabor intente otro numero";

class Tres : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<tres::Programa>();

  // The text in txtNumero, as typed (Enter makes a line break).
  void enter_text(const Text& text) {
    ASSERT_TRUE(s->click_into("txtNumero"));
    ASSERT_TRUE(s->clear());
    ASSERT_TRUE(s->type(text));
  }

  // A position typed into txtMostrar, then "GENERAR DATO".
  void ask(const Text& position) {
    // Does not clear the box first: it relies on the program emptying it after each successful
    // press or message. After a run-time error the old position is still there and the caller must
    // clear it.
    ASSERT_TRUE(s->click_into("txtMostrar"));
    ASSERT_TRUE(s->type(position));
    ASSERT_TRUE(s->press("cmdGenerar"));
  }
};

TEST_F(Tres, OpensEmptyWithTheFocusInTheText) {
  EXPECT_EQ(s->form().caption(), u"Ejercicio 3");
  EXPECT_EQ(s->focus(), "txtNumero");
  EXPECT_EQ(s->text("txtNumero"), u"");
  EXPECT_EQ(s->text("txtMostrar"), u"");
  EXPECT_EQ(s->caption("lblMostrado"), u"");
  EXPECT_EQ(s->caption("Label3"), Text(44, u'-'));
  EXPECT_EQ(s->caption("Label5"), Text(28, u'-'));

  // Tab goes round the two boxes and the button.
  for (const char* next : {"txtMostrar", "cmdGenerar", "txtNumero"}) {
    s->tab();
    EXPECT_EQ(s->focus(), next);
  }
}

// The pointers are not owned, so whatever they point to must live as long as the registered cases.
struct Case {
  const char16_t* text;
  const char16_t* position;
  const char16_t* shown;    // lblMostrado afterwards; "Z" is what it showed before
  const char16_t* message;  // the program's message, or nullptr
  int error;                // run-time error, or 0
};

// Line breaks spelled out, so that test names stay on one line.
std::string shown(const char16_t* text) {
  // Works byte by byte on UTF-8, which is sound because bytes of a multi-byte character never
  // equal CR or LF.
  std::string out;
  for (const char c : forms::to_utf8(text)) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << shown(c.text) << "\" at \"" << shown(c.position) << '"';
}

class TresPosition : public Tres, public ::testing::WithParamInterface<Case> {};

TEST_P(TresPosition, ShowsTheCharacterOrSaysItIsPastTheEnd) {
  const Case c = GetParam();
  // Something shown already, to see whether a press changes it.
  enter_text(u"z");
  ask(u"1");
  ASSERT_EQ(s->caption("lblMostrado"), u"Z");
  // Drops anything recorded during the preparation, so the checks below see only the press under
  // test.
  s->forget_message_boxes();

  enter_text(c.text);
  ask(c.position);

  EXPECT_EQ(s->caption("lblMostrado"), c.shown);
  EXPECT_EQ(s->messages(), c.message ? std::vector<Text>{c.message} : std::vector<Text>{});
  EXPECT_EQ(s->errors(), c.error ? std::vector<int>{c.error} : std::vector<int>{});
  // An error stops the handler before it empties the box and moves the focus, so the position
  // stays and the focus remains on the pressed button.
  if (c.error != 0) {
    EXPECT_EQ(s->text("txtMostrar"), c.position);
    EXPECT_EQ(s->focus(), "cmdGenerar");
  } else {
    EXPECT_EQ(s->text("txtMostrar"), u"");
    EXPECT_EQ(s->focus(), "txtMostrar");
  }
  // The text itself is never touched.
  Text typed = c.text;
  // Builds the expected text by adding LF after each CR; searching on from at + 2 skips the pair
  // just completed.
  for (std::size_t at = typed.find(u'\r'); at != Text::npos; at = typed.find(u'\r', at + 2))
    typed.insert(at + 1, u"\n");
  EXPECT_EQ(s->text("txtNumero"), typed);
}

// Kept as named objects because the cases store their c_str(); a temporary would be gone before
// the tests run. They must also stand above the instantiation, so that they are initialised first.
const Text kPast5 = Text(kPast) + u"5";
const Text kPast1 = Text(kPast) + u"1";
const Text kPast13 = Text(kPast) + u"13";

// Halves round to the even number: "2.5" becomes 2 and shows O, "3.5" becomes 4 and shows A.
// Outside -32768 to 32767 the error is 6, for text that is no number 13, and for a position below
// 1 it is 5.
INSTANTIATE_TEST_SUITE_P(
    Positions, TresPosition,
    ::testing::Values(
        Case{u"hola", u"1", u"H", nullptr, 0}, Case{u"hola", u"4", u"A", nullptr, 0},
        Case{u"hola", u"5", u"Z", kPast5.c_str(), 0},
        Case{u"hola", u"13", u"Z", kPast13.c_str(), 0}, Case{u"", u"1", u"Z", kPast1.c_str(), 0},
        Case{u"", u"0", u"Z", nullptr, 5}, Case{u"hola", u"0", u"Z", nullptr, 5},
        Case{u"hola", u"-3", u"Z", nullptr, 5}, Case{u"hola", u"2.5", u"O", nullptr, 0},
        Case{u"hola", u"3.5", u"A", nullptr, 0}, Case{u"a1 .", u"2", u"1", nullptr, 0},
        Case{u"a1 .", u"4", u".", nullptr, 0}, Case{u"año", u"2", u"Ñ", nullptr, 0},
        // Enter in the text is CR LF, two characters.
        Case{u"ab\rcd", u"3", u"\r", nullptr, 0}, Case{u"ab\rcd", u"4", u"\n", nullptr, 0},
        Case{u"ab\rcd", u"5", u"C", nullptr, 0}, Case{u"hola", u"32768", u"Z", nullptr, 6},
        Case{u"hola", u"-32769", u"Z", nullptr, 6}, Case{u"hola", u"", u"Z", nullptr, 13},
        Case{u"hola", u"dos", u"Z", nullptr, 13}, Case{u"hola", u"2x", u"Z", nullptr, 13}));

// 32766 letters plus two make 32768, one more than a 16-bit length holds, so error 6 comes even
// though position 1 would be valid.
TEST_F(Tres, ATextLongerThanTheIntegerRangeIsRefused) {
  ASSERT_TRUE(s->paste(Text(32766, u'a') + u"xy"));
  ask(u"1");
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(s->caption("lblMostrado"), u"");
  EXPECT_EQ(s->text("txtMostrar"), u"1");

  // One character shorter, the last position is in reach.
  ASSERT_TRUE(s->click_into("txtNumero"));
  ASSERT_TRUE(s->clear());
  ASSERT_TRUE(s->paste(Text(32766, u'a') + u"x"));
  ASSERT_TRUE(s->click_into("txtMostrar"));
  // The failed press left "1" in the box; without this the next position would be typed next to
  // it.
  ASSERT_TRUE(s->clear());
  ask(u"32767");
  EXPECT_EQ(s->caption("lblMostrado"), u"X");
  // Still the one error from the first press, so the second added none.
  EXPECT_EQ(s->errors(), std::vector<int>{6});
}

// Had the message left "9" in the box, the second position would not be a plain 3 and T would not
// appear.
TEST_F(Tres, AfterAMessageTheNextPositionWorksOnTheSameText) {
  enter_text(u"gato");
  ask(u"9");
  ask(u"3");
  EXPECT_EQ(s->messages(), std::vector<Text>{kPast + Text(u"9")});
  EXPECT_EQ(s->caption("lblMostrado"), u"T");
  EXPECT_EQ(s->focus(), "txtMostrar");
}

}  // namespace
