#pragma once

// Seeded random sessions on the headless host: a simulated user does random things, and after
// every step what the user sees is compared with a model of the program kept by the test.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <forms/testing.hpp>

#include "inputs.hpp"

namespace reliability {

using forms::Text;
using forms::testing::Session;

// One thing the user does.
struct Action {
  enum class Kind { Type, Paste, Clear, Press, Tab, BackTab, ClickInto, Advance };
  Kind kind = Kind::Tab;
  std::string target;   // Press, ClickInto
  Text text;            // Type, Paste
  std::int64_t ms = 0;  // Advance
  // As a line of C++ against a Session named s, so that a failure can be replayed by hand.
  std::string describe() const;
};

// Under a program's own message box the clock may run on: this many ms for the k-th box
// (counted from 0 in the session), the same for the model and for the session.
using UnderBox = std::function<std::int64_t(std::size_t)>;

// The program as the test understands it: the state the user should see, moved on by the same
// actions. Derived models answer the program's events; this base plays the user and the host.
class Model {
 public:
  explicit Model(const forms::FormTable& table);
  virtual ~Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Runs the program's Load, as the form does at start.
  void start();
  // The action as the host would take it; whether it is taken.
  bool apply(const Action& action);
  // What differs between the session and the model, or "" when nothing does.
  std::string compare(const Session& s) const;
  // Run-time errors that the program allows at this action.
  virtual std::set<int> allowed_errors(const Action& action) const = 0;

  const std::vector<forms::testing::MessageBox>& expected_boxes() const { return expected_; }
  void set_under_box(UnderBox under_box) { under_box_ = std::move(under_box); }
  bool has_timer() const { return has_timer_; }

 protected:
  struct BoxState {
    Text text;
    std::int32_t max_length = 0;
    bool multi_line = false;
    bool enabled = true;
    bool shown = true;
  };
  struct ButtonState {
    bool enabled = true;
    bool shown = true;
  };

  // The program's handlers.
  virtual void load() {}
  virtual void click(const std::string& /*button*/) {}
  virtual void change(const std::string& /*box*/) {}
  virtual void tick() {}
  // The program's own visible state and invariants.
  virtual std::string check(const Session& s) const = 0;

  // What the program does through the run time.
  const Text& text(const std::string& box) const { return boxes_.at(box).text; }
  const Text& caption(const std::string& label) const { return captions_.at(label); }
  void set_caption(const std::string& label, Text caption) {
    captions_.at(label) = std::move(caption);
  }
  void set_text(const std::string& box, Text text);
  void set_max_length(const std::string& box, std::int32_t max_length);
  void set_enabled(const std::string& control, bool enabled);
  void set_shown(const std::string& control, bool shown);
  void set_focus(const std::string& control);
  void message_box(const Text& message);
  void set_interval(std::int32_t interval);
  void set_timer_enabled(bool enabled);
  std::int32_t interval() const { return interval_; }
  bool running() const { return timer_enabled_ && interval_ > 0; }
  std::int64_t now() const { return now_; }
  bool modal() const { return modal_ > 0; }

  std::map<std::string, BoxState> boxes_;
  std::map<std::string, ButtonState> buttons_;
  std::map<std::string, Text> captions_;  // every label, by full name

 private:
  // The run time's part: delivery, errors, focus, the timer and the clock.
  void deliver(const std::function<void()>& event);
  void report(const forms::RuntimeError& error);
  void deliver_tick();
  void advance(std::int64_t ms);
  void changed_timer();
  bool can_focus(const std::string& control) const;
  void refresh_focus();
  void tab(bool forward);
  void user_edit(const std::string& box, Text text);

  std::vector<std::string> order_;  // boxes and buttons in tab order
  std::vector<forms::testing::MessageBox> expected_;
  std::string focus_;  // "" when nothing has it
  bool started_ = false;
  std::string timer_name_;
  int modal_ = 0;
  bool has_timer_ = false;
  std::int32_t interval_ = 0;
  bool timer_enabled_ = true;
  std::optional<std::int64_t> due_;
  std::int64_t now_ = 0;
  UnderBox under_box_;
};

// How many seeds and steps: the defaults, or RANDOM_SEEDS / RANDOM_STEPS / RANDOM_SEED from
// the environment (RANDOM_SEED runs that one seed only).
struct Plan {
  std::uint64_t first_seed = 1;
  int seeds = 0;
  int steps = 0;
};
Plan plan(int seeds, int steps);

// Weights of the kinds of action; a program with a timer wants more clock.
struct Mix {
  int type = 30, paste = 8, clear = 15, press = 25, tab = 8, click = 8, advance = 5;
  std::int64_t max_advance_ms = 3000;
  // Out of 100: how often the clock runs on under a program's own message box.
  int under_box_percent = 0;
  // Openings a user would make, one of which (or none) each seed starts with, so that random
  // steps begin from states that a few lucky keys seldom reach.
  std::vector<std::vector<Action>> preludes;
};

// Shorthands for preludes.
Action type_into(const std::string& box, const Text& text);  // a click into the box, then keys
Action press(const std::string& button);

// What the sessions met, for the record: steps, refused actions, boxes by error number (0 for
// the program's own messages).
struct Tally {
  std::int64_t steps = 0;
  std::int64_t refused = 0;
  std::map<int, std::int64_t> boxes;
  std::string summary() const;
};

// Runs one seed: the session, its model (an empty factory: none, only the checks that hold for
// every window) and random actions; returns "" or the failure with a
// replayable account of the session.
using ModelFactory = std::function<std::unique_ptr<Model>()>;
using SessionFactory = std::function<std::unique_ptr<Session>()>;
std::string run_seed(const std::string& test_name, std::uint64_t seed, int steps,
                     const SessionFactory& open_session, const ModelFactory& make_model,
                     const Mix& mix, Tally& tally);

// Runs a fixed list of actions the same way, with no clock under boxes.
std::string run_script(const std::vector<Action>& script, const SessionFactory& open_session,
                       const ModelFactory& make_model, Tally& tally);

// Runs the plan's seeds, reporting a failure as a test failure and printing the tally.
Tally run_plan(const std::string& test_name, const Plan& plan, const SessionFactory& open_session,
               const ModelFactory& make_model, const Mix& mix = {});

// The same for program P, checked against a fresh M in every seed.
template <forms::Program P, class M>
Tally run_plan(const std::string& test_name, const Plan& plan, const Mix& mix = {}) {
  return run_plan(
      test_name, plan, [] { return Session::open<P>(); }, [] { return std::make_unique<M>(); },
      mix);
}

// The decimal text of an integer, as the run time writes it.
Text decimal(long long value);

}  // namespace reliability
