/*
 * Drives the cinco form without a window and checks what a run leaves in its ten Label2 captions.
 * A test types into txtTexto, presses Command1 and then reads the grid either by array index or in
 * screen order. The fixture opens a new host for each test, so captions left by one test cannot
 * reach the next, while several runs inside one test share the same labels.
 */
#include <gtest/gtest.h>
#include <forms/headless/headless_host.hpp>

#include <algorithm>

#include "cinco.hpp"

namespace {

using forms::Text;
using forms::headless::HeadlessHost;
using Grid = std::array<Text, 10>;

// Builds the name the host uses for one array element: 3 gives "Label2(3)".
std::string element(int i) {
  return "Label2(" + std::to_string(i) + ")";
}

// Twenty letters whose odd positions are a c e g i k m o q s; with e and m skipped, eight are left
// to show.
const Text kAtoT = u"abcdefghijklmnopqrst";

class Cinco : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> s = HeadlessHost::open<cinco::Programa>();

  // Captions by array index, so out[0] is the first character taken, wherever its label stands on
  // the form.
  Grid grid() const {
    Grid out;
    for (int i = 0; i < 10; ++i)
      out[i] = s->caption(element(i));
    return out;
  }
  // The grid as the user reads it: upper row first, each row left to right.
  Text read_grid() {
    // Sorting by top and then left recovers the order on screen, which differs from the index
    // order. Empty captions add nothing to the result, so a text shorter than ten means some
    // labels are blank.
    std::vector<const forms::Label*> labels;
    for (int i = 0; i < 10; ++i)
      labels.push_back(&s->form().label("Label2", i));
    std::sort(labels.begin(), labels.end(), [](const auto* a, const auto* b) {
      const auto& p = a->place();
      const auto& q = b->place();
      return std::pair(p.top, p.left) < std::pair(q.top, q.left);
    });
    Text out;
    for (const auto* l : labels)
      out += l->caption();
    return out;
  }
  // One full run from a click into the box to the press. It returns void because the ASSERT macros
  // leave a function with a plain return.
  void run(const Text& typed) {
    ASSERT_TRUE(s->click_into("txtTexto"));
    if (!typed.empty()) {
      ASSERT_TRUE(s->type(typed));
    }
    ASSERT_TRUE(s->press("Command1"));
  }
};

TEST_F(Cinco, OpensWithTheHiddenButtonAndFocusInTheBox) {
  EXPECT_EQ(s->form().caption(), u"Ejercicio 5");
  EXPECT_EQ(s->focus(), "txtTexto");
  EXPECT_FALSE(s->visible("cmdMostrar"));
  EXPECT_FALSE(s->press("cmdMostrar"));
  // A value-initialised Grid is ten empty texts.
  EXPECT_EQ(grid(), Grid{});
  // Two tabs come back to the box, so the hidden button is no tab stop.
  s->tab();
  EXPECT_EQ(s->focus(), "Command1");
  s->tab();
  EXPECT_EQ(s->focus(), "txtTexto");
}

// A case may list fewer than ten shown texts; the rest of the array stays empty and is compared as
// such.
struct RunCase {
  const char* what;
  Text typed;  // Enter as '\r'
  Grid shown;
};

class CincoRun : public Cinco, public ::testing::WithParamInterface<RunCase> {};

// Besides the grid, each run must empty the box, give it the focus back and raise no error.
TEST_P(CincoRun, ShowsTheOddPositionsThatAreNotSkipped) {
  const RunCase& c = GetParam();
  run(c.typed);
  EXPECT_EQ(grid(), c.shown);
  EXPECT_EQ(s->text("txtTexto"), u"");
  EXPECT_EQ(s->focus(), "txtTexto");
  EXPECT_TRUE(s->errors().empty());
}

// Positions count from 1. "PERRO feo" has P, R, O, f and o at 1, 3, 5, 7 and 9; P and f are
// skipped, and the others move up without a gap. The what text becomes part of the test name, so
// it must be unique and hold letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, CincoRun,
    ::testing::Values(RunCase{"empty", u"", {}},
                      RunCase{"a_to_t", kAtoT, {u"a", u"c", u"g", u"i", u"k", u"o", u"q", u"s"}},
                      RunCase{"blank_skipped", u"ab cd", {u"a", u"d"}},
                      RunCase{"upper_and_lower_skipped", u"PERRO feo", {u"R", u"O", u"o"}},
                      RunCase{"upper_m_and_f_skipped", u"MxFyAmBf", {u"A", u"B"}},
                      // Only the nine exact texts are skipped: an accented e is taken.
                      RunCase{"accent_taken", u"\u00c9x\u00e9yE", {u"\u00c9", u"\u00e9"}},
                      // The tenth taken is the last shown; the rest are counted only.
                      RunCase{"forty_none_skipped",
                              u"0123456789ABCDGHIJKLNOQRSTUVWXYZabcdghij",
                              {u"0", u"2", u"4", u"6", u"8", u"A", u"C", u"G", u"I", u"K"}},
                      // A line break is two characters; the one at an odd position is taken.
                      RunCase{"line_feed_odd", u"a\rbc", {u"a", u"\n", u"c"}},
                      RunCase{"carriage_return_odd", u"ab\rc", {u"a", u"\r", u"c"}}),
    [](const auto& info) { return std::string(info.param.what); });

// Index 0 gets "0" and index 9 gets "K", yet the screen reads K first: the array runs against the
// reading order.
TEST_F(Cinco, TheGridReadsTheTakenCharactersBackwards) {
  run(u"0123456789ABCDGHIJKL");
  EXPECT_EQ(read_grid(), u"KIGCA86420");
}

TEST_F(Cinco, LabelsAreNeverCleared) {
  run(kAtoT);
  EXPECT_EQ(read_grid(), u"sqokigca");
  // Two characters are taken, x and z, so indices 0 and 1 change and the other six captions of the
  // first run remain.
  run(u"xyz");
  EXPECT_EQ(grid(), (Grid{u"x", u"z", u"g", u"i", u"k", u"o", u"q", u"s"}));
  run(u"");
  EXPECT_EQ(grid(), (Grid{u"x", u"z", u"g", u"i", u"k", u"o", u"q", u"s"}));
  run(u"eeee");  // nothing taken
  EXPECT_EQ(grid(), (Grid{u"x", u"z", u"g", u"i", u"k", u"o", u"q", u"s"}));
}

TEST_F(Cinco, TheBoxTakesFortyCharacters) {
  const Text forty(40, u'x');
  EXPECT_TRUE(s->type(forty));
  EXPECT_FALSE(s->type(u"y"));
  EXPECT_EQ(s->text("txtTexto"), forty);

  // A paste is cut to fit; a line break counts two and goes in whole or not at all.
  ASSERT_TRUE(s->clear());
  // With 37 in the box, three places are free. "ab" takes two, the line break needs two and only
  // one is left, so the paste ends there and c is dropped as well.
  ASSERT_TRUE(s->type(Text(37, u'x')));
  ASSERT_TRUE(s->paste(u"ab\r\nc"));
  EXPECT_EQ(s->text("txtTexto"), Text(37, u'x') + u"ab");
  ASSERT_TRUE(s->clear());
  ASSERT_TRUE(s->type(Text(38, u'x')));
  // Enter fills places 39 and 40, so the second one is refused.
  EXPECT_TRUE(s->type(u"\r"));
  EXPECT_FALSE(s->type(u"\r"));
  EXPECT_EQ(s->text("txtTexto"), Text(38, u'x') + u"\r\n");
}

}  // namespace
