/*
 * Drives the form model through a headless host and checks what a program and its user would see:
 * events and their order, focus, length limits, timers, undo, box names and announcements. The
 * Model fixture opens one small form for each test and hands it a Probe, whose handlers write to
 * log and ticks and then call action, inner or on_tick. A test therefore fills in those functions
 * first, then presses, types or advances the clock, and compares the logs at the end. fit_edit is
 * checked by itself against a table of proposed edits, and the BoxStep builders make up scripts of
 * edits for undo and redo. The last tests open tables of their own, since what they check depends
 * on where the labels stand.
 */
#include <gtest/gtest.h>

#include <forms/headless/headless_host.hpp>
#include <forms/model/announcements.hpp>

#include "error_of.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace forms;
using forms::headless::HeadlessHost;

// A small form that exercises the model: two boxes, buttons (one hidden), a frame, a timer.
struct Probe {
  // The order of the rows is the tab order the focus tests count on: txtUno, txtDos, cmdA, then
  // cmdB inside the frame. A new control that takes the focus changes what those tests expect.
  static FormTable form_table() {
    FormTable t{.caption = u"Prueba", .width = 4000, .height = 3000};
    // Four places let a line break, which counts two, be seen both fitting and not: "a" and CR LF
    // take three, and the one place left is too small for a second break.
    const TextBox::Options four_lines{.multi_line = true, .max_length = 4};
    // clang-format off
    t.rows = {
      label("lblTitulo", "Form1", u"TITULO", {0, 0, 1000, 300}),
      text_box("txtUno", "Form1", u"", {0, 300, 1000, 300}, {}, {.max_length = 3}),
      text_box("txtDos", "Form1", u"", {0, 600, 1000, 600}, {}, four_lines),
      button("cmdA", "Form1", u"A", {0, 1200, 1000, 300}),
      button("cmdOculto", "Form1", u"", {0, 1500, 1000, 300}),
      frame("fraCaja", "Form1", u"", {1000, 0, 2000, 2000}),
      button("cmdB", "fraCaja", u"B", {100, 100, 1000, 300}),
      timer("Timer1", "Form1"),
    };
    // clang-format on
    return t;
  }

  // The handlers are bound once, but they look up action, inner, on_tick and now at each event, so
  // a test can replace these after the form is open. They capture this, so the Probe must stay at
  // one address while the form can raise events.
  explicit Probe(Form& form)
      : txtUno(form.text_box("txtUno")),
        cmdA(form.button("cmdA")),
        cmdOculto(form.button("cmdOculto")),
        Timer1(form.timer("Timer1")) {
    // The table leaves this button visible; it is the load handler that hides it, before any test
    // body runs.
    form.on_load([this] { cmdOculto.set_visible(false); });
    txtUno.on_change([this] { log.push_back(u"change:" + txtUno.text()); });
    // An error raised in action skips the last line, so a log without A:after shows that the event
    // was abandoned.
    cmdA.on_click([this] {
      log.push_back(u"A:before");
      action();
      log.push_back(u"A:after");
    });
    cmdOculto.on_click([this] {
      log.push_back(u"oculto");
      inner();
    });
    Timer1.on_timer([this] {
      // SetUp fills in now only after the host is built; a tick before that records 0, where
      // calling an empty std::function would throw.
      ticks.push_back(now ? now() : 0);
      on_tick();
    });
  }

  TextBox& txtUno;
  CommandButton& cmdA;
  CommandButton& cmdOculto;
  Timer& Timer1;
  std::vector<Text> log;
  std::vector<std::int64_t> ticks;
  // These start as lambdas that do nothing rather than as empty functions, so an event the test
  // has not prepared for does not throw std::bad_function_call.
  std::function<void()> action = [] {};
  std::function<void()> inner = [] {};
  std::function<void()> on_tick = [] {};
  std::function<std::int64_t()> now;
};

class Model : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local shared_ptr ends with this factory, so the returned one is what keeps the Probe
    // alive. The fixture's probe only borrows it and is good for as long as the host holds on to
    // the program.
    s = std::make_unique<HeadlessHost>(Probe::form_table(), [this](Form& form) {
      auto p = std::make_shared<Probe>(form);
      probe = p.get();
      return p;
    });
    // This waits until s is assigned, because the lambda reads the clock through s, which is still
    // null while the host's constructor runs.
    probe->now = [this] { return s->now(); };
  }
  std::unique_ptr<HeadlessHost> s;
  Probe* probe = nullptr;
};

// The Change handler runs before set_text returns, so "change:ab" stands ahead of "after set" in
// the log. The second set would show as another entry between "after set" and "A:after" if it
// raised Change.
TEST_F(Model, TextSetRaisesChangeInsideTheSetOnlyWhenTheTextChanges) {
  probe->action = [this] {
    probe->txtUno.set_text(u"ab");
    probe->log.push_back(u"after set");
    probe->txtUno.set_text(u"ab");  // same text: no Change
  };
  s->press("cmdA");
  EXPECT_EQ(probe->log, (std::vector<Text>{u"A:before", u"change:ab", u"after set", u"A:after"}));
}

// press stands for the user and is refused on a hidden button, while set_value(true) from the
// program raises Click on it all the same. The overflow raised in inner leaves both handlers, the
// hidden button's and cmdA's, so A:after is missing and the host has noted a single error, 6.
TEST_F(Model, ValueRaisesClickOnAHiddenButtonAndNestedErrorsAbandonTheOuterEvent) {
  EXPECT_FALSE(s->visible("cmdOculto"));
  EXPECT_FALSE(s->press("cmdOculto"));  // the user cannot press it
  // Only a kind that takes a press is pressed; a text box keeps the focus where it was.
  s->click_into("txtUno");
  EXPECT_FALSE(s->press("txtDos"));
  EXPECT_EQ(s->focus(), "txtUno");
  probe->action = [this] { probe->cmdOculto.set_value(true); };
  probe->inner = [] { raise_overflow(); };
  s->press("cmdA");
  EXPECT_EQ(probe->log, (std::vector<Text>{u"A:before", u"oculto"}));
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  // The program goes on.
  probe->inner = [] {};
  probe->log.clear();
  s->press("cmdA");
  EXPECT_EQ(probe->log, (std::vector<Text>{u"A:before", u"oculto", u"A:after"}));
}

// Five tabs from txtUno reach txtDos, cmdA and cmdB, then go round to txtUno and txtDos again. The
// labels, the frame itself, the timer and the hidden button get no stop. Two steps back from
// txtDos pass txtUno and wrap round to cmdB at the other end.
TEST_F(Model, TabFollowsTheTableAndPassesOverWhatCannotTakeTheFocus) {
  EXPECT_EQ(s->focus(), "txtUno");
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    s->tab();
    seen.push_back(s->focus());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"txtDos", "cmdA", "cmdB", "txtUno", "txtDos"}));
  s->tab(Direction::Backward);
  EXPECT_EQ(s->focus(), "txtUno");
  s->tab(Direction::Backward);
  EXPECT_EQ(s->focus(), "cmdB");

  // Hiding the frame hides what it holds.
  s->form().frame("fraCaja").set_visible(false);
  EXPECT_FALSE(s->visible("cmdB"));
  EXPECT_EQ(s->focus(), "txtUno");  // cmdB lost the focus to the next in tab order
  EXPECT_FALSE(s->click_into("cmdB"));
}

// The controls are taken out one after another until none can hold the focus, which the host then
// reports as an empty name. cmdB was hidden only through its frame and stayed enabled, so showing
// the frame is enough for it to receive the waiting focus.
TEST_F(Model, FocusMovesOnWhenItsHolderIsDisabledAndWaitsWhenNothingCanTakeIt) {
  Form& f = s->form();
  f.text_box("txtUno").set_enabled(false);
  EXPECT_EQ(s->focus(), "txtDos");
  f.text_box("txtDos").set_enabled(false);
  f.button("cmdA").set_enabled(false);
  f.frame("fraCaja").set_visible(false);
  EXPECT_EQ(s->focus(), "");
  // The first control that becomes able to take it gets it.
  f.frame("fraCaja").set_visible(true);
  EXPECT_EQ(s->focus(), "cmdB");
}

// Whatever keeps a control from the focus, the call must raise the same error and change nothing,
// so txtUno, focused since the form opened, is checked after each case. The closing call on cmdA
// shows the same path succeeding, where error_of gives 0.
TEST_F(Model, SetFocusWhereTheFocusCannotGoIsError5AndLeavesItWhereItWas) {
  Form& f = s->form();
  f.text_box("txtDos").set_enabled(false);
  f.frame("fraCaja").set_visible(false);
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"a disabled box", [&] { f.text_box("txtDos").set_focus(); }},
      {"a hidden button", [&] { f.button("cmdOculto").set_focus(); }},
      {"a button in a hidden frame", [&] { f.button("cmdB").set_focus(); }},
      {"a label", [&] { f.label("lblTitulo").set_focus(); }},
      {"a frame", [&] { f.frame("fraCaja").set_focus(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.call), kInvalidArgument);
    EXPECT_EQ(s->focus(), "txtUno");
  }
  EXPECT_EQ(error_of([&] { f.button("cmdA").set_focus(); }), 0);
  EXPECT_EQ(s->focus(), "cmdA");
}

TEST_F(Model, MaxLengthRefusesKeysAndCutsPastesWithLineBreaksCountingTwo) {
  // The answer is false although three letters went in: the fourth key was refused.
  EXPECT_FALSE(s->type(u"abcd"));
  EXPECT_EQ(s->text("txtUno"), u"abc");
  EXPECT_FALSE(s->type(u"\r"));  // one-line box: Enter inserts nothing
  EXPECT_EQ(s->text("txtUno"), u"abc");

  // From here the box is txtDos, multi-line with four places. "a" and Enter use three, so a second
  // Enter is refused while a single letter still fits.
  ASSERT_TRUE(s->click_into("txtDos"));
  EXPECT_TRUE(s->type(u"a\r"));
  EXPECT_EQ(s->text("txtDos"), u"a\r\n");
  EXPECT_FALSE(s->type(u"\r"));  // one place left: a line break needs two
  EXPECT_TRUE(s->type(u"b"));
  EXPECT_EQ(s->text("txtDos"), u"a\r\nb");

  s->clear();
  // The pasted LFs count as CR LF: x, CR LF and y make four, so the second break and z are cut.
  EXPECT_TRUE(s->paste(u"x\ny\nz"));
  EXPECT_EQ(s->text("txtDos"), u"x\r\ny");
  s->clear();
  EXPECT_TRUE(s->paste(u"xyz\r\n"));
  EXPECT_EQ(s->text("txtDos"), u"xyz");  // the line break does not fit whole

  // A negative limit raises the error before anything is stored, so the table's limit of 3 still
  // stands afterwards.
  EXPECT_EQ(error_of([this] { s->form().text_box("txtUno").set_max_length(-1); }),
            kInvalidArgument);
  EXPECT_EQ(s->form().text_box("txtUno").max_length(), 3);
}

// The clock is the host's own and moves only through advance, so each tick's time can be worked
// out exactly.
TEST_F(Model, TimerTicksAtItsCadenceAndTheSameIntervalDoesNotRestartIt) {
  Timer& t = probe->Timer1;
  s->advance(5000);
  EXPECT_TRUE(probe->ticks.empty());  // stored with Interval 0
  t.set_interval(1000);
  s->advance(1500);
  t.set_interval(1000);  // the same value: the cadence holds
  s->advance(1500);
  // The interval was set at 5000, so ticks fall due at 6000, 7000 and 8000. Had the second set, at
  // 6500, restarted the period, the next tick would have come at 7500.
  EXPECT_EQ(probe->ticks, (std::vector<std::int64_t>{6000, 7000, 8000}));
  t.set_interval(500);  // a new value restarts the period from the set
  s->advance(1000);
  // The set at 8000 with 500 brings ticks at 8500 and 9000, which makes five in all. Disabling the
  // timer then keeps the count there through another 5000.
  EXPECT_EQ(probe->ticks.back(), 9000);
  EXPECT_EQ(probe->ticks.size(), 5u);
  t.set_enabled(false);
  s->advance(5000);
  EXPECT_EQ(probe->ticks.size(), 5u);
}

// The first tick, at 100, opens a box, and the clock is advanced while that box is still open.
// Ticks two to four therefore run inside the first one. The fourth raises an overflow, after which
// the timer's Interval reads 0 and no tick comes at 500, though there was plenty of time left to
// advance.
TEST_F(Model, TicksGoOnWhileABoxIsOpenAndAnErrorInATickStopsItsTimer) {
  Form& f = s->form();
  probe->on_tick = [&] {
    // The tick is logged before on_tick is called, so n counts the one now running. It is a local
    // copy, so the first tick still sees 1 when its box closes, although three more have been
    // logged by then.
    const auto n = probe->ticks.size();
    if (n == 1) f.message_box(u"abierto");
    if (n == 4) raise_overflow();
  };
  s->on_message_box([](HeadlessHost& host, const forms::headless::MessageBox& box) {
    // Only the program's own box, with error 0, tries to type and advances the clock; a box that
    // carries an error number is left to close.
    if (box.error == 0) {
      EXPECT_FALSE(host.type_into("txtUno", u"x"));  // no input under a modal box
      host.advance(2000);
    }
  });
  probe->Timer1.set_interval(100);
  s->advance(1000);
  EXPECT_EQ(probe->ticks, (std::vector<std::int64_t>{100, 200, 300, 400}));
  EXPECT_EQ(s->messages(), std::vector<Text>{u"abierto"});
  EXPECT_EQ(s->errors(), std::vector<int>{6});
  EXPECT_EQ(s->interval("Timer1"), 0);
  EXPECT_EQ(s->text("txtUno"), u"");
}

// The box's rules for one proposed edit, whatever path it came by.
struct EditCase {
  const char* name;
  Text current;
  // This is the whole text as the widget would have it after the edit, not just the part that came
  // in.
  Text proposed;
  // The caret is counted in the proposed text and settles what came in where letters repeat. For
  // "ab" becoming "abab" with the caret at 3, the new part is "ba" after the first a; cut to one
  // unit, it gives "abb".
  std::optional<std::size_t> caret;
  EditOrigin origin;
  bool multi_line;
  // A limit of 0 means that there is none.
  std::int32_t max_length;
  Text expected;
  // This is true when everything proposed was taken. Turning a line break into CR LF does not
  // count as a loss, but dropping even one unit does.
  bool whole;
  // A beep is expected when lack of room lets nothing in. A paste that is merely cut stays silent,
  // and so does Enter in a one-line box.
  bool beep;
  std::optional<Proposal::Range> replaced{};  // what the host says the edit replaced
};

// Each row runs through fit_edit with no form behind it. The limit applies to what comes in, not
// to what is already there: with a limit of 3, going from "abcdef" to "abcde" is taken whole,
// because it only removes. Keys, composed letters, drops and undos that do not fit are refused,
// while a paste or a dropped copy keeps the part that fits.
TEST(FitEdit, EveryOriginKeepsTheBoxRules) {
  using enum EditOrigin;
  // Twenty letters fill a box of twenty. A move within it keeps the length and passes, while a
  // copy dropped into it finds no room.
  const Text full = u"ABCDEFGHIJKLMNOPQRST";
  // Each separator is one unit here but two once it is CR LF, so of these twenty a limit of 20
  // lets in ten, which is crlf10.
  const Text seps20(20, u'\u2028');
  Text crlf10;
  for (int i = 0; i < 10; ++i)
    crlf10 += u"\r\n";
  // Some rows hang on how the new part is found. In the select-all paste, the pasted text begins
  // with the box's own twenty letters, so a comparison would take only UVW as new; the range {0,
  // 20} says that everything was replaced, and the limit of 4 leaves ABCD. In the LF row, "a\nb"
  // from the widget matches the box's "a\r\nb", which uses four of six places, so two of the three
  // pasted letters fit.
  const std::vector<EditCase> cases = {
      {"a key that fits", u"ab", u"abc", {}, Typed, false, 3, u"abc", true, false},
      {"a key past the limit", u"abc", u"abcd", {}, Typed, false, 3, u"abc", false, true},
      {"a composed accent past the limit",
       u"abc",
       u"abc\u00e9",
       {},
       Composed,
       true,
       3,
       u"abc",
       false,
       true},
      {"a key over a selection", u"abc", u"aXc", {2}, Typed, false, 3, u"aXc", true, false},
      {"Enter in a multi-line box", u"ab", u"ab\n", {}, Typed, true, 4, u"ab\r\n", true, false},
      {"Enter with one place left", u"abc", u"abc\n", {}, Typed, true, 4, u"abc", false, true},
      {"Enter in a one-line box", u"ab", u"ab\n", {}, Typed, false, 0, u"ab", false, false},
      {"a paste cut to fit", u"ab", u"abxyz", {}, Pasted, false, 4, u"abxy", false, false},
      {"a paste amid equal letters", u"ab", u"abab", {3}, Pasted, false, 3, u"abb", false, false},
      {"every line break as CR LF",
       u"",
       u"a\rb\u2028c\u2029d\r\ne\nf",
       {},
       Pasted,
       true,
       0,
       u"a\r\nb\r\nc\r\nd\r\ne\r\nf",
       true,
       false},
      {"a line break cut whole", u"", u"xyz\n", {}, Pasted, true, 4, u"xyz", false, false},
      {"a one-line box keeps the first line",
       u"ab",
       u"a2\nzb",
       {4},
       Pasted,
       false,
       0,
       u"a2b",
       false,
       false},
      {"separators count two", u"", seps20, {}, Pasted, true, 20, crlf10, false, false},
      {"a no-break space stays", u"", u"a\u00a0b", {}, Pasted, false, 0, u"a\u00a0b", true, false},
      {"a move within a full box",
       full,
       u"FGHIJABCDEKLMNOPQRST",
       {10},
       DroppedMove,
       false,
       20,
       u"FGHIJABCDEKLMNOPQRST",
       true,
       false},
      {"a move into a box with room for part of it",
       full.substr(0, 18),
       full.substr(0, 18) + u"XYZ",
       {},
       DroppedMove,
       false,
       20,
       full.substr(0, 18),
       false,
       true},
      {"a copy into a full box",
       full,
       full + u"XYZ",
       {},
       DroppedCopy,
       false,
       20,
       full,
       false,
       true},
      {"a copy into a box with room",
       u"ABC",
       u"AXYZBC",
       {4},
       DroppedCopy,
       false,
       5,
       u"AXYBC",
       false,
       false},
      {"an undo past the limit", u"", u"abcdefghij", {}, Undone, false, 4, u"", false, true},
      {"an undo that fits", u"", u"abcd", {}, Undone, false, 4, u"abcd", true, false},
      {"a character of two units",
       u"abc",
       u"abc\U0001F600",
       {},
       Pasted,
       false,
       4,
       u"abc",
       false,
       true},
      {"a delete past a lowered limit",
       u"abcdef",
       u"abcde",
       {},
       Typed,
       false,
       3,
       u"abcde",
       true,
       false},
      {"the widget's LF is the box's CR LF",
       u"a\r\nb",
       u"a\nbxyz",
       {},
       Pasted,
       true,
       6,
       u"a\r\nbxy",
       false,
       false},
      {"a long paste into a little room",
       u"ab",
       u"a" + Text(1 << 20, u'7') + u"\nb",
       {(1 << 20) + 2},
       Pasted,
       true,
       5,
       u"a777b",
       false,
       false},
      // Past a lowered limit the paste is all that came in, though it begins as the box did.
      {"a select-all paste over a lowered limit",
       full,
       full + u"UVW",
       {23},
       Pasted,
       false,
       4,
       u"ABCD",
       false,
       false,
       Proposal::Range{0, 20}},
      {"a select-all paste over a line break",
       u"ab\r\ncdef",
       u"ab\ncdef",
       {7},
       Pasted,
       true,
       4,
       u"ab\r\n",
       false,
       false,
       Proposal::Range{0, 8}},
      // A range the proposal does not bear out: the texts are compared.
      {"a range the text belies",
       u"abc",
       u"abcd",
       {},
       Typed,
       false,
       4,
       u"abcd",
       true,
       false,
       Proposal::Range{1, 1}},
      // A range that holds on one side only: its other side was not kept, and the texts are
      // compared. Past the limit the diff cuts what is really new.
      {"a range whose end the text belies",
       u"ab",
       u"abXb",
       {},
       Pasted,
       false,
       3,
       u"abX",
       false,
       false,
       Proposal::Range{0, 0}},
      {"a range whose start the text belies",
       u"a",
       u"Xba",
       {},
       Pasted,
       false,
       2,
       u"Xa",
       false,
       false,
       Proposal::Range{1, 1}},
      {"a program's own line break stays",
       u"a\nb",
       u"a\nbc",
       {},
       Typed,
       true,
       0,
       u"a\nbc",
       true,
       false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The braces fill a Proposal in its field order: text, origin, caret, replaced range. An empty
    // caret or range is a case of its own, in which the texts alone must tell what changed.
    const EditResult r = fit_edit(c.current, {c.proposed, c.origin, c.caret, c.replaced},
                                  c.multi_line, c.max_length);
    EXPECT_EQ(to_utf8(r.text), to_utf8(c.expected));
    EXPECT_EQ(r.whole, c.whole);
    EXPECT_EQ(r.beep, c.beep);
    // The caret must stay inside the text that was kept, even when it was proposed beyond the cut.
    EXPECT_LE(r.caret, r.text.size());
    EXPECT_FALSE(r.changed);  // fit_edit only answers; the form stores
  }
}

// The proposed caret refers to the proposed text, so it has to be moved whenever the kept text is
// shorter or longer than that.
TEST(FitEdit, TheCaretGoesAfterWhatCameIn) {
  // A paste of "xyz" between a and b, cut to two: the caret stands after "xy".
  const EditResult r = fit_edit(u"ab", {u"axyzb", EditOrigin::Pasted, 4}, false, 4);
  EXPECT_EQ(r.text, Text(u"axyb"));
  EXPECT_EQ(r.caret, 3u);
  // Line breaks before the caret count two once they are CR LF.
  const EditResult breaks = fit_edit(u"b", {u"a\u2029b", EditOrigin::Pasted, 2}, true, 0);
  EXPECT_EQ(breaks.text, Text(u"a\r\nb"));
  // Caret 2 stood after "a" and the separator; the separator now takes two units, which puts the
  // caret at 3.
  EXPECT_EQ(breaks.caret, 3u);
}

// Unlike fit_edit, user_edit stores the result and raises Change, so both the answer and the log
// are checked.
TEST_F(Model, AUserEditRaisesChangeOnceAndOnlyWhenTheTextChanges) {
  Form& f = s->form();
  TextBox& uno = f.text_box("txtUno");
  EditResult r = f.user_edit(uno, {u"ab", EditOrigin::Typed});
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(probe->log, std::vector<Text>{u"change:ab"});
  r = f.user_edit(uno, {u"abcd", EditOrigin::Typed});  // refused: no Change
  EXPECT_FALSE(r.changed);
  EXPECT_TRUE(r.beep);
  EXPECT_EQ(r.text, Text(u"ab"));
  // This is the proposal that was just refused, now as a paste. The box holds "ab" and has one
  // place left, so a paste keeps the c where the key was turned away entirely.
  r = f.user_edit(uno, {u"abcd", EditOrigin::Pasted});  // cut: one Change
  EXPECT_EQ(r.text, Text(u"abc"));
  EXPECT_EQ(probe->log, (std::vector<Text>{u"change:ab", u"change:abc"}));

  // What a Change handler leaves is what stands.
  uno.on_change([&uno] { uno.set_text(u"z"); });
  r = f.user_edit(uno, {u"", EditOrigin::Typed});
  // The answer is given after Change has run. The user emptied the box, the handler set "z", and
  // "z" is what a host must now show in its widget.
  EXPECT_EQ(r.text, Text(u"z"));
  EXPECT_EQ(uno.text(), Text(u"z"));

  // A disabled box takes no edit.
  uno.set_enabled(false);
  r = f.user_edit(uno, {u"", EditOrigin::Pasted});
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(uno.text(), Text(u"z"));
}

// An edit, a press, a focus move and a tab are tried on the form from inside the box, so it is the
// form that has to turn them away and not the host's own input calls.
TEST_F(Model, NoUserActionIsTakenWhileABoxIsOpen) {
  Form& f = s->form();
  probe->action = [&f] { f.message_box(u"abierto"); };
  bool ran = false;
  s->on_message_box([&](HeadlessHost&, const forms::headless::MessageBox&) {
    // Without this flag the test could pass with none of the checks below having run.
    ran = true;
    const EditResult r = f.user_edit(f.text_box("txtUno"), {u"x", EditOrigin::Pasted});
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.text, Text(u""));
    EXPECT_FALSE(f.user_press(probe->cmdA));
    EXPECT_FALSE(f.user_focus(f.text_box("txtUno")));
    f.tab(Direction::Forward);
    // The press gave cmdA the focus before the box opened, and neither the focus call nor the tab
    // has moved it.
    EXPECT_EQ(s->focus(), "cmdA");
  });
  s->press("cmdA");
  EXPECT_TRUE(ran);
  EXPECT_EQ(probe->log, (std::vector<Text>{u"A:before", u"A:after"}));
  EXPECT_EQ(s->text("txtUno"), u"");
}

// One thing the user or the program does to a box, for the table of undo and redo.
using BoxStep = std::function<void(Form&, TextBox&)>;

// Keys at the caret, which stands at `at` (reported as the hosts report it).
BoxStep keys_at(std::size_t at, const Text& keys) {
  // Each key is an edit of its own, as typing arrives, with the caret reported before the first
  // and after each one. Those reports matter, because a caret that turns up elsewhere ends the
  // undo step.
  return [at, keys](Form& f, TextBox& box) {
    std::size_t caret = at;
    f.user_caret(box, caret, caret);
    for (const char16_t key : keys) {
      Text text = box.text();
      text.insert(caret, 1, key);
      const EditResult r = f.user_edit(box, {text, EditOrigin::Typed, caret + 1});
      // The next key goes where the answer puts the caret. Enter is proposed as one LF but stored
      // as CR LF, so counting on by one would put the next letter between the two.
      caret = r.caret;
      f.user_caret(box, caret, caret);
    }
  };
}
BoxStep keys(const Text& keys) {
  // The end of the text is looked up when the step runs, since it depends on the steps before it
  // and is not known when the script is put together.
  return [keys](Form& f, TextBox& box) { keys_at(box.text().size(), keys)(f, box); };
}
// Backspace (or Delete, forward) `count` times with the caret at `at`.
BoxStep erase_at(std::size_t at, int count, bool forward = false) {
  // Backspace moves the caret back and takes the unit it passed over; Delete takes the unit at the
  // caret and stays. On "abcd", two Backspaces from 4 take d and then c, and two Deletes from 1
  // take b and then c. For Backspace, count must not exceed the starting caret, which is unsigned
  // and would wrap.
  return [=](Form& f, TextBox& box) {
    std::size_t caret = at;
    f.user_caret(box, caret, caret);
    for (int i = 0; i < count; ++i) {
      Text text = box.text();
      if (!forward) --caret;
      text.erase(caret, 1);
      f.user_edit(box, {text, EditOrigin::Typed, caret});
      f.user_caret(box, caret, caret);
    }
  };
}
// The selection [from, to) replaced by a key.
BoxStep key_over(std::size_t from, std::size_t to, char16_t key) {
  // The selection is reported before the edit, as it stands when the key is struck. For "abc" with
  // 1, 2 and X, the proposal is "aXc" with the caret at 2.
  return [=](Form& f, TextBox& box) {
    f.user_caret(box, from, to);
    Text text = box.text();
    text.replace(from, to - from, 1, key);
    f.user_edit(box, {text, EditOrigin::Typed, from + 1});
    f.user_caret(box, from + 1, from + 1);
  };
}
BoxStep paste(const Text& text) {
  // The text is added at the end of what the box holds when the step runs, and the proposed caret
  // stands after it.
  return [text](Form& f, TextBox& box) {
    f.user_edit(box, {box.text() + text, EditOrigin::Pasted, box.text().size() + text.size()});
  };
}
BoxStep select_all_delete() {
  // One key takes out the whole selection, so the box becomes empty in a single edit and a single
  // undo brings it all back.
  return [](Form& f, TextBox& box) {
    f.user_caret(box, 0, box.text().size());
    f.user_edit(box, {Text(), EditOrigin::Typed, 0});
  };
}
BoxStep undo(const Text& then, bool beep = false) {
  // The step carries its own expectation: the text that must stand afterwards and whether the undo
  // was refused with a beep. For a refused undo, then is the text that was already there.
  return [then, beep](Form& f, TextBox& box) {
    const EditResult r = f.user_undo(box, false);
    EXPECT_EQ(to_utf8(box.text()), to_utf8(then)) << "after an undo";
    EXPECT_EQ(r.beep, beep) << "after an undo";
  };
}
BoxStep redo(const Text& then, bool beep = false) {
  // The true passed to user_undo asks for a redo. With nothing left to redo, the text must stay as
  // it is without a beep, as the first row checks.
  return [then, beep](Form& f, TextBox& box) {
    const EditResult r = f.user_undo(box, true);
    EXPECT_EQ(to_utf8(box.text()), to_utf8(then)) << "after a redo";
    EXPECT_EQ(r.beep, beep) << "after a redo";
  };
}
BoxStep limit(std::int32_t max_length) {
  // The program sets the limit here, not the user, so it may fall below the length of texts the
  // history still holds.
  return [max_length](Form&, TextBox& box) { box.set_max_length(max_length); };
}

// Each row is a script played on one box. Keys that follow on from each other form one step; a
// moved caret, a loss of focus, a paste, or a change from adding to removing starts another. A
// refused undo keeps its step: with "abcdef" deleted and the limit at 3, two undos beep and leave
// the box empty, and once the limit is lifted the next one brings "abcdef" back.
TEST_F(Model, UndoAndRedoTakeBackTheUsersStepsWithinTheBoxsRules) {
  const struct {
    const char* name;
    std::vector<BoxStep> steps;
  } cases[] = {
      {"typing goes back in one step", {keys(u"abc"), undo(u""), redo(u"abc"), redo(u"abc")}},
      {"a caret moved away and back ends the step",
       {keys(u"ab"),
        [](Form& f, TextBox& box) {
          // The caret ends at 2, where it began, so comparing positions at the next key would miss
          // the move; the reports themselves have to end the step.
          f.user_caret(box, 0, 0);
          f.user_caret(box, 2, 2);
        },
        keys(u"cd"), undo(u"ab"), undo(u"")}},
      {"typing elsewhere is a step of its own",
       {keys(u"ad"), keys_at(1, u"bc"), undo(u"ad"), redo(u"abcd")}},
      {"Backspace goes back in one step",
       {keys(u"abcd"), erase_at(4, 2), undo(u"abcd"), undo(u"")}},
      {"Delete goes back in one step", {keys(u"abcd"), erase_at(1, 2, true), undo(u"abcd")}},
      {"taking out after adding is a step apart", {keys(u"abc"), erase_at(3, 1), undo(u"abc")}},
      {"keys over a selection go back with it",
       {keys(u"abc"), key_over(1, 2, u'X'), keys_at(2, u"Y"), undo(u"abc"), redo(u"aXYc")}},
      {"a paste is a step apart",
       {keys(u"ab"), paste(u"XY"), keys(u"cd"), undo(u"abXY"), undo(u"ab"), undo(u""), redo(u"ab"),
        redo(u"abXY")}},
      {"a line break typed joins the typing", {keys(u"a\nb"), undo(u""), redo(u"a\r\nb")}},
      {"an undo past a lowered limit is refused and stays until it fits",
       {keys(u"abcdef"), select_all_delete(), limit(3), undo(u"", true), undo(u"", true), limit(0),
        undo(u"abcdef"), undo(u"")}},
      {"a redo past a lowered limit waits the same way",
       {paste(u"abcdef"), undo(u""), limit(3), redo(u"", true), limit(6), redo(u"abcdef")}},
      {"an edit clears the redo", {keys(u"ab"), undo(u""), keys(u"x"), redo(u"x"), undo(u"")}},
      {"the program's set starts the history afresh",
       {keys(u"ab"), [](Form&, TextBox& box) { box.set_text(u"zz"); }, undo(u"zz"), redo(u"zz")}},
      {"the focus leaving ends the step",
       {keys(u"ab"),
        [](Form& f, TextBox& box) {
          // The focus goes to cmdA and back before c is typed, so the undo takes back c alone and
          // leaves "ab".
          f.user_focus(f.button("cmdA"));
          f.user_focus(box);
        },
        keys(u"c"), undo(u"ab")}},
  };
  Form& f = s->form();
  TextBox& box = f.text_box("txtDos");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one box, so each begins with empty text, no limit and the focus in place. The
    // limit has to be lifted because the table gives txtDos four places, too few for "abcdef", and
    // because earlier rows may have left another limit behind.
    box.set_text(u"");
    box.set_max_length(0);
    f.user_focus(box);
    for (const BoxStep& step : c.steps)
      step(f, box);
  }
}

TEST_F(Model, AnUndoIsRefusedWhileABoxIsOpenAndNothingToUndoChangesNothing) {
  Form& f = s->form();
  TextBox& uno = f.text_box("txtUno");
  // Nothing has been typed yet, so there is nothing to undo and the answer reports no change.
  EXPECT_FALSE(f.user_undo(uno, false).changed);
  s->click_into("txtUno");
  s->type(u"ab");
  // The Change entries from typing are dropped, so the log at the end holds only what the press
  // brought about.
  probe->log.clear();
  probe->action = [&] {
    f.message_box(u"abierto");
    // This runs in the same Click handler, but after message_box has returned. The undo refused
    // inside the box goes through now, which also shows that the refusal did not use up the step.
    EXPECT_TRUE(f.user_undo(uno, false).changed);  // once the box has closed
  };
  s->on_message_box([&](HeadlessHost&, const forms::headless::MessageBox&) {
    EXPECT_FALSE(f.user_undo(uno, false).changed);
  });
  s->press("cmdA");
  EXPECT_EQ(uno.text(), Text(u""));
  // Change came once, for the undo.
  EXPECT_EQ(probe->log, (std::vector<Text>{u"A:before", u"change:", u"A:after"}));
}

TEST_F(Model, TheHistoryIsBoundedTheOldestStepsGoingFirst) {
  Form& f = s->form();
  TextBox& box = f.text_box("txtDos");
  box.set_max_length(0);
  f.user_focus(box);
  // More pastes than steps are kept: the oldest go, the newest still go back.
  const std::size_t pastes = EditHistory::kMaxSteps + 20;
  for (std::size_t i = 0; i < pastes; ++i)
    s->paste(u"x");
  EXPECT_EQ(box.history().steps(false), EditHistory::kMaxSteps);
  // undo answers false once no step is left, which ends the loop.
  while (s->undo()) {
  }
  // Undoing the kMaxSteps steps still held takes off one x each and leaves the twenty whose steps
  // were dropped.
  EXPECT_EQ(box.text(), Text(20, u'x'));
  // A megabyte pasted over the whole text again and again: no more than the bound is held.
  const Text mega(1 << 20, u'7');
  for (int i = 0; i < 5; ++i) {
    f.user_caret(box, 0, box.text().size());
    // The digits alternate so that each paste really changes the text; the same text again would
    // be no edit. The fifth paste is sevens over eights, which is why one undo further down brings
    // the eights back.
    f.user_edit(box, {i % 2 == 0 ? mega : Text(1 << 20, u'8'), EditOrigin::Pasted});
    EXPECT_LE(box.history().units(), EditHistory::kMaxUnits);
  }
  EXPECT_GE(box.history().steps(false), 1u);
  EXPECT_TRUE(s->undo());
  EXPECT_EQ(box.text(), Text(1 << 20, u'8'));
  // A step larger than the whole bound cannot be held: nothing older applies after it.
  s->paste(Text(EditHistory::kMaxUnits + 1, u'9'));
  // The older steps are gone too, not just the oversized one, since they were made against a text
  // that can no longer be brought back.
  EXPECT_EQ(box.history().steps(false), 0u);
  EXPECT_EQ(box.history().units(), 0u);
  EXPECT_FALSE(s->undo());
}

// deliver_tick is called directly, in the place of a host with a tick still in its queue. Both
// ways of stopping are tried: Interval 0 on an enabled timer, then a disabled timer with its
// interval set again. The count stays at the one tick that came in time.
TEST_F(Model, ATickThatComesAfterItsTimerStoppedIsDropped) {
  Timer& t = probe->Timer1;
  t.set_interval(100);
  s->advance(100);
  ASSERT_EQ(probe->ticks.size(), 1u);
  // A host may have queued a tick just before the program stopped its timer.
  t.set_interval(0);
  s->form().deliver_tick(t);
  t.set_interval(100);
  t.set_enabled(false);
  s->form().deliver_tick(t);
  EXPECT_EQ(probe->ticks.size(), 1u);
}

// The table holds Label6(0) and Label6(1), so index 2 is the first one outside. Setting Item(1)
// and reading the caption by the name "Label6(1)" shows that the index leads to the right row.
TEST(ControlArray, ItemOutsideTheArrayIsError9) {
  struct P {
    static FormTable form_table() {
      FormTable t{.width = 1000, .height = 1000};
      t.rows = {label(Name("Label6", 0), "Form1", u"", {}),
                label(Name("Label6", 1), "Form1", u"", {})};
      return t;
    }
    explicit P(Form& form) : labels(form.labels("Label6")) {}
    ControlArray<Label> labels;
  };
  auto s = HeadlessHost::open<P>();
  ControlArray<Label> labels = s->form().labels("Label6");
  labels.Item(1).set_caption(u"z");
  EXPECT_EQ(s->caption("Label6(1)"), u"z");
  EXPECT_EQ(error_of([&] { labels.Item(2); }), 9);
}

// Opens a table with no program bound: for what the table alone decides.
std::unique_ptr<HeadlessHost> open_table(FormTable table) {
  return std::make_unique<HeadlessHost>(std::move(table),
                                        [](Form& /*form*/) { return std::shared_ptr<void>(); });
}

// A box takes the labels before it on its own line, and failing those, the labels on the line
// above. For txtLinea, SU and EDAD EN AÑOS are joined, the dashes are left out, and DERECHA, which
// stands after the box, does not count. DENTRO lies at 100, 100 in a frame at 3000, 0, so at 3100,
// 100 in the window, level with txtFuera at 4000, 100.
TEST(TextBoxName, IsTheSentenceItsRowReadsAndFollowsTheCaptionsSet) {
  FormTable t{.width = 6000, .height = 4500};
  // clang-format off
  t.rows = {
    label("lblNombre", "Form1", u"NOMBRE", {0, 0, 900, 300}),
    text_box("txtArriba", "Form1", u"", {0, 400, 1000, 300}),
    label("lblSu", "Form1", u"SU", {0, 800, 300, 300}),
    label("lblEdad", "Form1", u"EDAD  EN\r\nAÑOS", {350, 800, 600, 300}),
    label("lblGuion", "Form1", u"- -", {960, 800, 30, 300}),
    text_box("txtLinea", "Form1", u"", {1000, 800, 1000, 300}),
    label("lblDerecha", "Form1", u"DERECHA", {2100, 800, 900, 300}),
    frame("fraDatos", "Form1", u"", {3000, 0, 900, 1200}),
    label("lblDentro", "fraDatos", u"DENTRO", {100, 100, 700, 300}),
    text_box("txtFuera", "Form1", u"", {4000, 100, 800, 300}),
    label("lblMayor", "Form1", u"NO MAYOR DE:", {0, 1400, 1500, 300}),
    label("lblCuanto", "Form1", u"", {1600, 1400, 300, 300}),
    label("lblUnidad", "Form1", u"caracteres", {2000, 1400, 900, 300}),
    text_box("txtFrase", "Form1", u"", {0, 1800, 3000, 600}),
    label("lblUno", "Form1", u"UNO", {0, 2600, 900, 300}),
    label("lblDos", "Form1", u"DOS", {1500, 2600, 900, 300}),
    text_box("txtUno", "Form1", u"", {0, 3000, 1000, 300}),
    text_box("txtDos", "Form1", u"", {1500, 3000, 1000, 300}),
    label("lblPrecio", "Form1", u"PRECIO", {0, 3600, 900, 300}),
    text_box("txtPrecio", "Form1", u"", {1000, 3600, 1000, 300}),
    label("lblCantidad", "Form1", u"CANTIDAD", {2100, 3600, 900, 300}),
    text_box("txtCantidad", "Form1", u"", {3100, 3600, 1000, 300}),
  };
  // clang-format on
  const auto s = open_table(std::move(t));
  Form& form = s->form();
  // The name is asked for afresh at each call, so the later checks see the captions and visibility
  // as they are by then.
  const auto name = [&form](const char* box) {
    return to_utf8(form.text_box(box).accessible_name());
  };
  const struct {
    const char* box;
    const char* name;
  } cases[] = {
      {"txtArriba", "NOMBRE"},  // nothing on its line: the label above
      {"txtLinea",
       "SU EDAD EN AÑOS"},     // all before it, blanks run together; no leader, nothing after
      {"txtFuera", "DENTRO"},  // in a frame, measured in the window; NOMBRE is outside it
      {"txtFrase", "NO MAYOR DE: caracteres"},  // the line above, an empty caption passed over
      {"txtUno", "UNO"},                        // of the line above, only what stands over the box
      {"txtDos", "DOS"},
      {"txtCantidad", "CANTIDAD"},  // its line's labels up to the box before it
  };
  for (const auto& c : cases)
    EXPECT_EQ(name(c.box), c.name) << c.box;

  // The number the program writes is part of the sentence, and the label tells which boxes it
  // may rename; a hidden label names nothing.
  Label& cuanto = form.label("lblCuanto");
  cuanto.set_caption(u"24");
  EXPECT_EQ(name("txtFrase"), "NO MAYOR DE: 24 caracteres");
  const std::vector<const TextBox*> renamed = cuanto.names();
  // Only membership is checked: txtFrase must be among the boxes and txtUno must not. The list may
  // name other boxes without failing the test.
  EXPECT_NE(std::find(renamed.begin(), renamed.end(), &form.text_box("txtFrase")), renamed.end());
  EXPECT_EQ(std::find(renamed.begin(), renamed.end(), &form.text_box("txtUno")), renamed.end());
  // Hiding the first label takes its words out of the sentence, while the other two labels on that
  // line still name the box.
  form.label("lblMayor").set_visible(false);
  EXPECT_EQ(name("txtFrase"), "24 caracteres");
}

// The row at 600 changes first and the row at 0 after it, yet the answer goes from top to bottom.
// A change to one label brings the whole line: lblCuenta's 13 is told together with TOTAL:,
// without the dashes between them, and lblFila's 7 together with the X beside it.
TEST(Announcements, TellEachChangedLineOnceTopToBottom) {
  FormTable t{.width = 6000, .height = 3000};
  // clang-format off
  t.rows = {
    label("lblTotal", "Form1", u"TOTAL:", {0, 0, 900, 300}),
    label("lblGuion", "Form1", u"-----", {1000, 0, 500, 300}),
    label("lblCuenta", "Form1", u"", {1600, 0, 500, 300}),
    label("lblFila", "Form1", u"", {0, 600, 500, 300}),
    label("lblPor", "Form1", u"X", {600, 600, 200, 300}),
    label("lblOculta", "Form1", u"", {0, 1200, 500, 300}),
  };
  // clang-format on
  const auto s = open_table(std::move(t));
  Form& form = s->form();
  Announcements heard;
  const auto set = [&](const char* name, std::u16string caption) {
    Label& label = form.label(name);
    label.set_caption(std::move(caption));
    // Nothing connects heard to the form here, so it learns of a change only through this call,
    // made once the new caption is in place.
    heard.changed(label, Property::Caption);
  };
  set("lblFila", u"7");
  set("lblCuenta", u"12");
  set("lblCuenta", u"13");     // one line however often it changed
  set("lblPor", u"X ");        // the same line as lblFila: said once
  set("lblGuion", u"------");  // a leader says nothing
  // The label is hidden before its caption changes, so the line at 1200 has nothing visible to
  // tell and only two lines are expected.
  form.label("lblOculta").set_visible(false);
  set("lblOculta", u"nada");                                 // hidden: nothing
  heard.changed(form.label("lblTotal"), Property::Visible);  // only captions are told
  const std::vector<Text> lines = heard.take();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(to_utf8(lines[0]), "TOTAL: 13");
  EXPECT_EQ(to_utf8(lines[1]), "7 X");
  EXPECT_TRUE(heard.take().empty());  // taken once
}

// Width and height are settled separately, each being the larger of the caption's and the table's.
// A caption of 1500 by 200 in a table size of 1000 by 300 gives 1500 by 300, and one of 500 by 450
// gives 1000 by 450. Without auto_size the caption's measure is ignored.
TEST(LabelSize, AnAutoSizeLabelGrowsToItsCaptionAndNeverShrinksBelowItsTable) {
  FormTable t{.width = 3000, .height = 3000};
  t.rows = {label("lblCrece", "Form1", u"", {0, 0, 1000, 300}, {}, {.auto_size = true}),
            label("lblFija", "Form1", u"", {0, 400, 1000, 300})};
  const auto s = open_table(std::move(t));
  const Label& grows = s->form().label("lblCrece");
  const Label& fixed = s->form().label("lblFija");
  const struct {
    const Label& label;
    Place caption;
    int width;
    int height;
  } cases[] = {
      {grows, {0, 0, 1500, 200}, 1500, 300},  // wider: grows; lower: keeps its height
      {grows, {0, 0, 500, 450}, 1000, 450},
      {grows, {0, 0, 200, 100}, 1000, 300},
      {fixed, {0, 0, 1500, 450}, 1000, 300},  // without AutoSize, the table's size
  };
  for (const auto& c : cases) {
    const Place size = c.label.size_for(c.caption);
    EXPECT_EQ(size.width, c.width) << c.label.name() << " " << c.caption.width;
    EXPECT_EQ(size.height, c.height) << c.label.name() << " " << c.caption.height;
  }
}

}  // namespace
