// The oracle itself: a two-timer window and its model agree, and a model that differs from the
// window in one timer only is caught there; what an undo must give is checked on any window.
#include <gtest/gtest.h>

#include <forms/model/form.hpp>
#include <functional>
#include <memory>
#include <string>

#include "driver.hpp"

namespace {

using namespace reliability;
using namespace forms;

FormTable two_timers() {
  FormTable t{.caption = u"Dos relojes", .width = 3000, .height = 1500};
  t.rows = {
      label("lblRapido", "Form1", u"", {0, 0, 1000, 300}),
      label("lblLento", "Form1", u"", {0, 400, 1000, 300}),
      button("cmdEmpezar", "Form1", u"EMPEZAR", {0, 800, 1000, 400}),
      timer("tmrRapido", "Form1"),
      timer("tmrLento", "Form1"),
  };
  return t;
}

// Each timer counts its ticks into its label; the button starts both.
struct Relojes {
  explicit Relojes(Form& form) {
    form.button("cmdEmpezar").on_click([&form] {
      form.timer("tmrRapido").set_interval(100);
      form.timer("tmrLento").set_interval(250);
    });
    for (const auto& [timer, label] :
         {std::pair{"tmrRapido", "lblRapido"}, std::pair{"tmrLento", "lblLento"}}) {
      form.timer(timer).on_timer([&form, label, n = 0]() mutable {
        form.label(label).set_caption(from_utf8(std::to_string(++n)));
      });
    }
  }
};

class RelojesModel : public Model {
 public:
  RelojesModel(int slow, int slow_step) : Model(two_timers()), slow_(slow), slow_step_(slow_step) {}
  std::set<int> allowed_errors(const Action& /*a*/) const override { return {}; }

 private:
  void click(const std::string& /*cmdEmpezar*/) override {
    set_interval(100, "tmrRapido");
    set_interval(slow_, "tmrLento");
  }
  void tick(const std::string& timer) override {
    const bool fast = timer == "tmrRapido";
    int& n = fast ? fast_ticks_ : slow_ticks_;
    n += fast ? 1 : slow_step_;
    set_caption(fast ? "lblRapido" : "lblLento", from_utf8(std::to_string(n)));
  }
  std::string check(const HeadlessHost& /*s*/) const override { return ""; }

  int slow_;
  int slow_step_;
  int fast_ticks_ = 0;
  int slow_ticks_ = 0;
};

std::unique_ptr<HeadlessHost> open() {
  return std::make_unique<HeadlessHost>(two_timers(),
                                        [](Form& form) { return std::make_shared<Relojes>(form); });
}

// A second of clock after the press: ten ticks of one timer, four of the other.
std::vector<Action> script() {
  return {press("cmdEmpezar"), {Action::Kind::Advance, {}, {}, 1000}};
}

TEST(Oracle, HoldsAWindowOfTwoTimersToItsModel) {
  Tally tally;
  EXPECT_EQ(run_script(
                script(), open, [] { return std::make_unique<RelojesModel>(250, 1); }, tally),
            "");
}

TEST(Oracle, CatchesAModelThatDiffersInTheSecondTimerOnly) {
  Tally tally;
  // Its interval, seen at the press.
  std::string d = run_script(
      script(), open, [] { return std::make_unique<RelojesModel>(300, 1); }, tally);
  EXPECT_NE(d.find("tmrLento Interval 250, expected 300"), std::string::npos) << d;
  EXPECT_EQ(d.find("tmrRapido"), std::string::npos) << d;
  // What its ticks show, seen after the clock.
  d = run_script(
      script(), open, [] { return std::make_unique<RelojesModel>(250, 2); }, tally);
  EXPECT_NE(d.find("lblLento shows \"4\" (1 units), expected \"8\""), std::string::npos) << d;
  EXPECT_EQ(d.find("lblRapido"), std::string::npos) << d;
}

// Each case: what the user does, reported to the watch as the action it names. An action that
// did not do what an undo or a redo must is named.
TEST(Oracle, NamesAnUndoThatGivesBackWhatNoHistoryCould) {
  using Kind = Action::Kind;
  FormTable t{.width = 3000, .height = 1000};
  t.rows = {text_box("txtUno", "Form1", u"", {0, 0, 2000, 300})};
  const struct {
    const char* name;
    Kind reported;
    std::function<void(HeadlessHost&)> does;
    const char* named;  // "" where the watch must find nothing
  } cases[] = {
      {"an undo after it", Kind::Undo, [](HeadlessHost& s) { s.undo(); }, ""},
      {"a redo after it", Kind::Redo, [](HeadlessHost& s) { s.redo(); }, ""},
      {"a paste told as an undo", Kind::Undo, [](HeadlessHost& s) { s.paste(u"z"); },
       "an undo in txtUno brought a text it never held"},
      {"a redo that gives back another text", Kind::Redo, [](HeadlessHost& s) { s.clear(); },
       "a redo in txtUno right after the other did not give back its text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessHost s(t, [](Form&) { return std::shared_ptr<void>(); });
    UndoWatch watch;
    for (const Text& paste : {Text(u"x"), Text(u"y")}) {
      watch.before(s);
      s.paste(paste);
      EXPECT_EQ(watch.after(s, {Kind::Paste, {}, paste, 0}, true), "");
    }
    watch.before(s);
    s.undo();
    EXPECT_EQ(watch.after(s, {Kind::Undo, {}, {}, 0}, true), "");
    watch.before(s);
    c.does(s);
    const std::string d = watch.after(s, {c.reported, {}, {}, 0}, true);
    if (*c.named == '\0') {
      EXPECT_EQ(d, "");
    } else {
      EXPECT_NE(d.find(c.named), std::string::npos) << d;
    }
  }
}

}  // namespace
