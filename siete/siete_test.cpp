/*
 * Drives siete::Programa through a headless host that stands in for both the user and the clock: a
 * test fills the three boxes, presses Command1, advances the time and compares labels, messages,
 * errors and timer state. One tick count serves all three texts and carries on across presses, so
 * what a step expects depends on the ticks before it. The closing message comes on a tick where
 * that count equals all three lengths at once.
 */
#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include "siete.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;
using forms::headless::MessageBox;
using Letters = std::array<Text, 3>;

// Milliseconds per tick; it has to agree with the interval that Command1 gives Timer1, which is
// checked below as 500.
constexpr std::int64_t kTick = 500;
const Text kFin = u"FIN DEL PROGRAMA";

class Siete : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no tick count or text leaks from one test
  // into the next.
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<siete::Programa>();

  Letters shown() const {
    return {s->caption("lblTexto1"), s->caption("lblTexto2"), s->caption("lblTexto3")};
  }
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the box
  // half prepared.
  void write(const char* box, const Text& text) {
    ASSERT_TRUE(s->click_into(box));
    s->clear();
    if (!text.empty()) {
      ASSERT_TRUE(s->type(text));
    }
  }
  void start(const Text& uno, const Text& dos, const Text& tres) {
    write("txtUno", uno);
    write("txtDos", dos);
    write("txtTres", tres);
    ASSERT_TRUE(s->press("Command1"));
  }
};

TEST_F(Siete, NothingTicksBeforeThePress) {
  EXPECT_EQ(s->form().caption(), u"Ejercicio 7");
  EXPECT_EQ(s->focus(), "txtUno");
  for (const char* next : {"txtDos", "txtTres", "Command1", "txtUno"}) {
    s->tab();
    EXPECT_EQ(s->focus(), next);
  }
  EXPECT_EQ(s->interval("Timer1"), 0);
  write("txtUno", u"sol");
  // Time for five ticks passes with the interval still 0, so a timer started by loading or typing
  // would show up here.
  s->advance(5 * kTick);
  EXPECT_EQ(shown(), (Letters{u"", u"", u""}));
  EXPECT_FALSE(s->running("Timer1"));
}

TEST_F(Siete, SpellsThreeTextsAndEndsWhenAllEndTogether) {
  start(u"sol", u"mar", u"pez");
  EXPECT_EQ(s->interval("Timer1"), 500);
  // One millisecond short of the first tick and then the last one: this pins the first letter to
  // 500 ms after the press, not to the press itself.
  s->advance(kTick - 1);
  EXPECT_EQ(shown(), (Letters{u"", u"", u""}));
  s->advance(1);
  EXPECT_EQ(shown(), (Letters{u"S", u"M", u"P"}));
  s->advance(kTick);
  EXPECT_EQ(shown(), (Letters{u"O", u"A", u"E"}));
  EXPECT_TRUE(s->messages().empty());
  s->advance(kTick);
  EXPECT_EQ(shown(), (Letters{u"L", u"R", u"Z"}));
  EXPECT_EQ(s->messages(), std::vector<Text>{kFin});
  EXPECT_EQ(s->interval("Timer1"), 0);
  s->advance(10 * kTick);
  EXPECT_EQ(shown(), (Letters{u"L", u"R", u"Z"}));

  // "COMENZAR" again with the same texts: it ticks on, past every length.
  ASSERT_TRUE(s->press("Command1"));
  // The count stood at 3 when the message came, so these ticks are 4 to 13; none equals the length
  // 3 again, hence no second message.
  s->advance(10 * kTick);
  EXPECT_TRUE(s->running("Timer1"));
  EXPECT_EQ(shown(), (Letters{u"L", u"R", u"Z"}));
  EXPECT_EQ(s->messages(), std::vector<Text>{kFin});
  EXPECT_TRUE(s->errors().empty());
}

struct Spelling {
  const char16_t* texts[3];
  // The length of this list also sets how many ticks the test runs, so extra rows at the end check
  // that nothing changes afterwards.
  std::vector<Letters> ticks;  // what the labels show after each tick
  int end;                     // the tick of the message; 0: none
};

// GoogleTest finds this by its name and argument types and uses it to print the parameter in place
// of raw bytes.
void PrintTo(const Spelling& r, std::ostream* os) {
  *os << forms::to_utf8(r.texts[0]) << '|' << forms::to_utf8(r.texts[1]) << '|'
      << forms::to_utf8(r.texts[2]);
}

class SieteRun : public Siete, public ::testing::WithParamInterface<Spelling> {};

TEST_P(SieteRun, EachLabelKeepsItsLastCharacter) {
  const Spelling& r = GetParam();
  start(r.texts[0], r.texts[1], r.texts[2]);
  for (std::size_t i = 0; i < r.ticks.size(); ++i) {
    const int tick = static_cast<int>(i) + 1;
    SCOPED_TRACE(tick);
    s->advance(kTick);
    EXPECT_EQ(shown(), r.ticks[i]);
    // From the tick `end` onwards exactly one message is expected, so a repeated one fails as well
    // as a missing one.
    EXPECT_EQ(s->messages().size(), r.end != 0 && tick >= r.end ? 1u : 0u);
  }
  EXPECT_EQ(s->running("Timer1"), r.end == 0);
}

// Lengths decide the outcome: 4, 5 and 3 never meet on one tick, so the timer runs on, while 4, 4
// and 4 end on the fourth. Three empty texts do not end either, as the count is already 1 at the
// first tick.
INSTANTIATE_TEST_SUITE_P(
    Texts, SieteRun,
    ::testing::Values(
        Spelling{{u"abcd", u"12345", u"xyz"},
                 {{u"A", u"1", u"X"},
                  {u"B", u"2", u"Y"},
                  {u"C", u"3", u"Z"},
                  {u"D", u"4", u"Z"},
                  {u"D", u"5", u"Z"},
                  {u"D", u"5", u"Z"},
                  {u"D", u"5", u"Z"}},
                 0},
        // Two that end together are not enough.
        Spelling{{u"ab", u"cd", u"efg"},
                 {{u"A", u"C", u"E"}, {u"B", u"D", u"F"}, {u"B", u"D", u"G"}, {u"B", u"D", u"G"}},
                 0},
        Spelling{{u"uno", u"dos", u"ab"},
                 {{u"U", u"D", u"A"}, {u"N", u"O", u"B"}, {u"O", u"S", u"B"}, {u"O", u"S", u"B"}},
                 0},
        Spelling{{u"", u"", u""}, {{u"", u"", u""}, {u"", u"", u""}, {u"", u"", u""}}, 0},
        // Enter makes CR LF: two characters, two ticks, and both count for the end.
        Spelling{{u"a\rb", u"wxyz", u"1+2="},
                 {{u"A", u"W", u"1"}, {u"\r", u"X", u"+"}, {u"\n", u"Y", u"2"}, {u"B", u"Z", u"="}},
                 4},
        Spelling{{u"\u00f1u", u"\u00e9l", u"?!"},
                 {{u"\u00d1", u"\u00c9", u"?"}, {u"U", u"L", u"!"}, {u"U", u"L", u"!"}},
                 2}));

// Four ticks pass over empty texts, so the fifth reads position 5 of the pasted text, E. After H
// at position 8 the label holds its last letter.
TEST_F(Siete, ATextPastedWhileTickingIsSpelledFromThePositionReached) {
  start(u"", u"", u"");
  s->advance(4 * kTick);
  ASSERT_TRUE(s->click_into("txtDos"));
  ASSERT_TRUE(s->paste(u"abcdefgh"));
  const Text expected[] = {u"E", u"F", u"G", u"H", u"H", u"H"};
  for (const Text& letter : expected) {
    s->advance(kTick);
    EXPECT_EQ(shown(), (Letters{u"", letter, u""}));
  }
  EXPECT_TRUE(s->messages().empty());
  EXPECT_TRUE(s->running("Timer1"));
}

// The lengths 2, 3 and 4 could never meet. Rewriting two boxes after tick 3 makes them 4, 4 and 4,
// and tick 4 ends the run, which shows that the lengths are not fixed at the press.
TEST_F(Siete, EditsThatMakeAllThreeLengthsMeetTheNextTickEndIt) {
  start(u"ab", u"abc", u"abcd");
  s->advance(3 * kTick);
  EXPECT_EQ(shown(), (Letters{u"B", u"C", u"C"}));
  EXPECT_TRUE(s->messages().empty());
  write("txtUno", u"wxyz");
  write("txtDos", u"1234");
  s->advance(kTick);
  EXPECT_EQ(shown(), (Letters{u"Z", u"4", u"D"}));
  EXPECT_EQ(s->messages(), std::vector<Text>{kFin});
  EXPECT_FALSE(s->running("Timer1"));
}

TEST_F(Siete, EachBoxTakesTwentyCharactersTypedOrPasted) {
  const Text twenty = u"abcdefghijklmnopqrst";
  ASSERT_TRUE(s->click_into("txtUno"));
  // Typing reports false once characters are refused, though the first twenty stay; the paste
  // below is cut to twenty and still reports true.
  EXPECT_FALSE(s->type(twenty + u"uvw"));
  EXPECT_EQ(s->text("txtUno"), twenty);
  ASSERT_TRUE(s->click_into("txtDos"));
  ASSERT_TRUE(s->paste(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_EQ(s->text("txtDos"), u"ABCDEFGHIJKLMNOPQRST");
  // One place left: a line break needs two and does not go in.
  write("txtTres", u"0123456789012345678");
  EXPECT_FALSE(s->type(u"\r"));
  ASSERT_TRUE(s->type(u"9"));
  EXPECT_EQ(s->text("txtTres"), u"01234567890123456789");

  ASSERT_TRUE(s->press("Command1"));
  // Position 19 is s, S and 8, one short of all three lengths, so the message must still be absent
  // here.
  s->advance(19 * kTick);
  EXPECT_EQ(shown(), (Letters{u"S", u"S", u"8"}));
  EXPECT_TRUE(s->messages().empty());
  s->advance(kTick);
  EXPECT_EQ(shown(), (Letters{u"T", u"T", u"9"}));
  EXPECT_EQ(s->messages(), std::vector<Text>{kFin});
}

TEST_F(Siete, TicksUnderTheMessageChangeNothingButStillCount) {
  int boxes = 0;
  s->on_message_box([&boxes](HeadlessHost& s, const MessageBox& box) {
    // The second run also ends with a message; returning early keeps its handler from advancing
    // the clock again and from expecting the old letters.
    if (++boxes > 1) return;
    EXPECT_EQ(box.text, kFin);
    // These ticks arrive while the box is open, before the press that started the run has been
    // followed by a stop, and take the count from 3 to 5 without touching the labels.
    s.advance(2 * kTick);  // ticks 4 and 5
    EXPECT_EQ(s.caption("lblTexto1"), u"L");
    EXPECT_EQ(s.caption("lblTexto2"), u"R");
    EXPECT_EQ(s.caption("lblTexto3"), u"Z");
  });
  start(u"sol", u"mar", u"pez");
  s->advance(3 * kTick);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(s->interval("Timer1"), 0);

  // Longer texts are spelled on from the position the count has reached: the sixth.
  start(u"solado", u"martes", u"pezuna");
  s->advance(kTick);
  EXPECT_EQ(shown(), (Letters{u"O", u"S", u"A"}));
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(s->messages(), (std::vector<Text>{kFin, kFin}));
  EXPECT_TRUE(s->errors().empty());
}

// The position is a 16-bit integer with 32767 as its highest value. Lengths 3, 2 and 1 never meet,
// so only the overflow, run-time error 6, can stop this timer.
TEST_F(Siete, The32768thTickOverflows) {
  start(u"sol", u"ma", u"p");
  s->advance(32767 * kTick);
  EXPECT_TRUE(s->message_boxes().empty());
  EXPECT_TRUE(s->running("Timer1"));
  s->advance(kTick);
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(shown(), (Letters{u"L", u"A", u"P"}));
  EXPECT_FALSE(s->running("Timer1"));
  // More time adds no second error, which proves the timer is really off.
  s->advance(10 * kTick);
  EXPECT_EQ(s->errors(), std::vector<int>{6});
}

}  // namespace
