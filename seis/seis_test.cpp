/*
 * Drives Programa through a headless host whose clock moves by the milliseconds given to
 * advance(). The tests type a limit, press cmdMostrar, advance the clock, and compare the label,
 * the messages, the error numbers and whether Timer1 runs. The fixture opens a new program for
 * each test, so the counters start afresh there; within one test they carry over from one start()
 * to the next.
 */
#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include "seis.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;
using forms::headless::MessageBox;

constexpr std::int64_t kSecond = 1000;
const Text kLimite = u"SE LLEGO AL LIMITE";

Text number(int n) {
  return forms::from_utf8(std::to_string(n));
}

class Seis : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<seis::Programa>();

  Text shown() const { return s->caption("lblResultado"); }
  // Types a new text over the old one, as a user would between two ticks.
  void retype(const Text& text) {
    // clear() and type() name no control, so the click comes first to put the focus in txtNumero.
    ASSERT_TRUE(s->click_into("txtNumero"));
    s->clear();
    if (!text.empty()) {
      ASSERT_TRUE(s->type(text));
    }
  }
  void start(const Text& text) {
    retype(text);
    ASSERT_TRUE(s->press("cmdMostrar"));
  }
};

TEST_F(Seis, NothingTicksBeforeThePress) {
  EXPECT_EQ(s->focus(), "txtNumero");
  EXPECT_EQ(s->form().caption(), u"Form1");
  EXPECT_EQ(s->interval("Timer1"), 0);
  EXPECT_TRUE(s->form().timer("Timer1").enabled());
  ASSERT_TRUE(s->type(u"3"));
  s->advance(10 * kSecond);
  EXPECT_EQ(shown(), u"");
  EXPECT_FALSE(s->running("Timer1"));
  EXPECT_TRUE(s->message_boxes().empty());
  s->tab();
  EXPECT_EQ(s->focus(), "cmdMostrar");
  s->tab();
  EXPECT_EQ(s->focus(), "txtNumero");
}

struct Limit {
  const char16_t* typed;
  int steps;  // ticks that show a number, the last one with the message; 0: it runs on
};

void PrintTo(const Limit& c, std::ostream* os) {
  *os << '"' << forms::to_utf8(c.typed) << '"';
}

class SeisLimit : public Seis, public ::testing::WithParamInterface<Limit> {};

// Runs two ticks beyond the limit to see that the last number stays and the message is not
// repeated. "2.5" gives the limit 2, so its four ticks show 2, 4, 4 and 4.
TEST_P(SeisLimit, ShowsOneEvenNumberASecondUpToTheLimit) {
  const Limit c = GetParam();
  start(c.typed);
  EXPECT_EQ(s->interval("Timer1"), 1000);
  Text before;
  for (int tick = 1; tick <= c.steps + 2; ++tick) {
    SCOPED_TRACE(tick);
    // One millisecond before the tick nothing may have changed; the next millisecond brings it.
    s->advance(kSecond - 1);
    EXPECT_EQ(shown(), before);
    s->advance(1);
    const Text expected = c.steps == 0 ? Text() : number(2 * std::min(tick, c.steps));
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(s->messages().size(), c.steps != 0 && tick >= c.steps ? 1u : 0u);
    EXPECT_EQ(s->running("Timer1"), c.steps == 0 || tick < c.steps);
    before = expected;
  }
  EXPECT_TRUE(s->errors().empty());
  if (c.steps == 0) return;

  // Finished: the timer stays stopped, presses change nothing.
  EXPECT_FALSE(s->running("Timer1"));
  // The last tick pressed the button itself, so Interval is back at 1000 and Enabled alone holds
  // the timer.
  EXPECT_EQ(s->interval("Timer1"), 1000);
  ASSERT_TRUE(s->press("cmdMostrar"));
  // A limit of 100 would let the numbers go on if the timer ran again.
  retype(u"100");
  ASSERT_TRUE(s->press("cmdMostrar"));
  s->advance(10 * kSecond);
  EXPECT_EQ(shown(), number(2 * c.steps));
  EXPECT_EQ(s->messages(), std::vector<Text>{kLimite});
  EXPECT_FALSE(s->running("Timer1"));
}

INSTANTIATE_TEST_SUITE_P(Texts, SeisLimit,
                         ::testing::Values(Limit{u"3", 3}, Limit{u"1", 1}, Limit{u"2.5", 2},
                                           Limit{u"3.5", 4}, Limit{u"12abc", 12}, Limit{u" 7", 7},
                                           Limit{u"0", 0}, Limit{u"-4", 0}, Limit{u"hola", 0},
                                           Limit{u"", 0}));

TEST_F(Seis, APressWhileCountingKeepsTheCadenceAndTheCount) {
  start(u"3");
  s->advance(1500);
  ASSERT_EQ(shown(), u"2");
  ASSERT_TRUE(s->press("cmdMostrar"));
  // Ticks stay due at whole seconds from the first press: after the second press at 1500 the next
  // one comes at 2000, not at 2500.
  s->advance(499);
  EXPECT_EQ(shown(), u"2");
  s->advance(1);
  EXPECT_EQ(shown(), u"4");
  s->advance(kSecond);
  EXPECT_EQ(shown(), u"6");
  EXPECT_EQ(s->messages(), std::vector<Text>{kLimite});
}

// Ticks 1 and 2 pass with limit 0 but are counted, so a limit of 5 leaves room for three numbers:
// 2, 4 and 6.
TEST_F(Seis, TheTextIsReadAfreshAtEveryTick) {
  start(u"");
  s->advance(2 * kSecond);
  EXPECT_EQ(shown(), u"");
  retype(u"5");
  s->advance(kSecond);
  EXPECT_EQ(shown(), u"2");  // tick 3
  s->advance(kSecond);
  EXPECT_EQ(shown(), u"4");
  EXPECT_TRUE(s->messages().empty());
  s->advance(kSecond);
  EXPECT_EQ(shown(), u"6");  // tick 5 meets the limit
  EXPECT_EQ(s->messages(), std::vector<Text>{kLimite});
  EXPECT_FALSE(s->running("Timer1"));
}

TEST_F(Seis, ALimitAlreadyPassedStopsTheDisplayUntilALargerOneComes) {
  start(u"20");
  s->advance(10 * kSecond);
  ASSERT_EQ(shown(), u"20");
  retype(u"5");
  s->advance(5 * kSecond);  // ticks 11 to 15
  EXPECT_EQ(shown(), u"20");
  EXPECT_TRUE(s->running("Timer1"));
  EXPECT_TRUE(s->messages().empty());
  retype(u"20");
  for (int tick = 16; tick <= 20; ++tick) {
    s->advance(kSecond);
    // Ticks 11 to 15 were counted but showed nothing, so the number lags five steps behind: tick
    // 16 shows 22 and tick 20 shows 30.
    EXPECT_EQ(shown(), number(2 * (tick - 5))) << tick;
    EXPECT_EQ(s->messages().size(), tick == 20 ? 1u : 0u) << tick;
  }
  EXPECT_FALSE(s->running("Timer1"));
}

TEST_F(Seis, ALimitOutOfRangeIsAnErrorAndALaterPressGoesOn) {
  start(u"40000");
  s->advance(kSecond);
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(shown(), u"");
  // The handler ended at the conversion, before any call that sets Interval, so it is the error
  // that leaves 0 here. Enabled is still true, which lets the next press start the timer again.
  EXPECT_EQ(s->interval("Timer1"), 0);
  s->advance(5 * kSecond);
  EXPECT_EQ(s->errors(), std::vector<int>{6});

  // The counters were kept: the first tick counted, so 3 now ends at the second shown number.
  start(u"3");
  s->advance(kSecond);
  EXPECT_EQ(shown(), u"2");
  s->advance(kSecond);
  EXPECT_EQ(shown(), u"4");
  EXPECT_EQ(s->messages(), std::vector<Text>{kLimite});
  EXPECT_EQ(s->errors(), std::vector<int>{6});
}

// Tick 16383 shows 2 * 16383 = 32766, the largest even number an Int16 holds.
TEST_F(Seis, TheGreatestNumberShownIs32766) {
  start(u"16383");
  s->advance(16382 * kSecond);
  EXPECT_EQ(shown(), u"32764");
  EXPECT_TRUE(s->messages().empty());
  s->advance(kSecond);
  EXPECT_EQ(shown(), u"32766");
  EXPECT_EQ(s->messages(), std::vector<Text>{kLimite});
  EXPECT_TRUE(s->errors().empty());
}

// At tick 16384 par + 2 would be 32768. The handler fails there, before the caption and the
// comparison with the limit, so 32766 stays and no message comes although contador equals limite.
TEST_F(Seis, The16384thShownNumberOverflows) {
  start(u"16384");
  s->advance(16383 * kSecond);
  EXPECT_EQ(shown(), u"32766");
  EXPECT_TRUE(s->message_boxes().empty());
  s->advance(kSecond);
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_TRUE(s->messages().empty());
  EXPECT_EQ(shown(), u"32766");
  EXPECT_FALSE(s->running("Timer1"));
}

// An empty text makes limite 0, which contador has passed from the first tick on. par therefore
// never moves, and it is contador that overflows, on the step from 32767 to 32768.
TEST_F(Seis, ARunThatNeverMeetsItsLimitOverflowsAtThe32768thTick) {
  start(u"");
  s->advance(32767 * kSecond);
  EXPECT_TRUE(s->message_boxes().empty());
  EXPECT_TRUE(s->running("Timer1"));
  s->advance(kSecond);
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(shown(), u"");
  EXPECT_FALSE(s->running("Timer1"));
  s->advance(10 * kSecond);
  EXPECT_EQ(s->errors(), std::vector<int>{6});
}

TEST_F(Seis, TicksUnderTheMessageChangeNothingOnTheScreen) {
  int boxes = 0;
  s->on_message_box([&boxes](HeadlessHost& s, const MessageBox& box) {
    // A second box would advance the clock again from inside the first, so it is only counted.
    if (++boxes > 1) return;
    EXPECT_EQ(box.text, kLimite);
    // The program stops the timer after the box has closed, so ticks 4 to 8 run in here, find
    // contador above 3 and return.
    EXPECT_TRUE(s.running("Timer1"));
    s.advance(5 * kSecond);
    EXPECT_EQ(s.caption("lblResultado"), u"6");
  });
  start(u"3");
  s->advance(3 * kSecond);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(s->messages(), std::vector<Text>{kLimite});
  EXPECT_TRUE(s->errors().empty());
  EXPECT_EQ(shown(), u"6");
  EXPECT_FALSE(s->running("Timer1"));
  s->advance(10 * kSecond);
  EXPECT_EQ(boxes, 1);
}

TEST_F(Seis, TicksUnderTheMessageStillCount) {
  // The message at tick 32001; the 767 ticks under its box bring the count to 32768.
  s->on_message_box([](HeadlessHost& s, const MessageBox& box) {
    // The overflow is recorded as a box too, with its error number. Advancing for error 0 alone
    // keeps this hook from nesting again.
    if (box.error == 0) s.advance(800 * kSecond);
  });
  start(u"");
  s->advance(32000 * kSecond);
  retype(u"32001");
  s->advance(kSecond);
  EXPECT_EQ(s->messages(), std::vector<Text>{kLimite});
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(s->message_boxes().front().error, 0);  // the error came while the message was open
  // Tick 32001 was the first to show a number. Once the overflow has stopped the timer, the last
  // 33 of the 800 seconds bring no tick.
  EXPECT_EQ(shown(), u"2");
  EXPECT_FALSE(s->running("Timer1"));
}

}  // namespace
