/*
 * Drives random and scripted user sessions against a program's window and checks them step by step
 * against a model that predicts the outcome. run_plan calls run_seed for consecutive seeds;
 * run_seed draws actions, and take_step applies an action to the Model first and then performs it
 * on the Session. Model::apply keeps its own texts, focus, clock and expected message boxes, and
 * Model::compare lists where the session differs. Model::start must run before the first
 * comparison. The action history is kept so that a failure can be printed as C++ calls together
 * with the command that reruns it.
 */
#include "random_session.hpp"

#include "oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace reliability {

using forms::testing::MessageBox;

namespace {

// Writes the text as a C++ expression for the replay listing. A run of more than 40 equal units
// becomes a constructor call, so a paste of 32768 units stays one short line.
std::string quoted(const Text& text) {
  if (text.size() > 40 &&
      std::all_of(text.begin(), text.end(), [&text](char16_t c) { return c == text.front(); })) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "std::u16string(%zu, u'\\x%04X')", text.size(),
                  static_cast<unsigned>(text.front()));
    return buffer;
  }
  std::string out = "u\"";
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      char buffer[16];
      // The literal is closed and reopened after the escape, because a hex escape in C++ takes in
      // every hex digit that follows. Unit 0x00E9 before the letter a gives \x00E9"u"a, where
      // without the break the a would join the number.
      std::snprintf(buffer, sizeof buffer, "\\x%04X\"u\"", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out + "\"";
}

// Unset and empty variables both count as absent, so the caller's default stands. Text that is no
// number is read by strtoll as 0, which is then used as a value.
std::optional<long long> env_number(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::strtoll(value, nullptr, 10);
}

}  // namespace

// The result is a statement that can be pasted into a test with a session pointer named s; replay
// and run_script print their steps this way.
std::string Action::describe() const {
  switch (kind) {
    case Kind::Type:
      if (!target.empty()) return "s->type_into(\"" + target + "\", " + quoted(text) + ");";
      return "s->type(" + quoted(text) + ");";
    case Kind::Paste:
      return "s->paste(" + quoted(text) + ");";
    case Kind::Clear:
      return "s->clear();";
    case Kind::Press:
      return "s->press(\"" + target + "\");";
    case Kind::Tab:
      return "s->tab();";
    case Kind::BackTab:
      return "s->tab(forms::Direction::Backward);";
    case Kind::ClickInto:
      return "s->click_into(\"" + target + "\");";
    case Kind::Advance:
      return "s->advance(" + std::to_string(ms) + ");";
  }
  return "?";
}

Action type_into(const std::string& box, const Text& text) {
  return {Action::Kind::Type, box, text, 0};
}

Action press(const std::string& button) {
  return {Action::Kind::Press, button, {}, 0};
}

Text decimal(long long value) {
  return forms::from_utf8(std::to_string(value));
}

// --- Model -----------------------------------------------------------------------------------

Model::Model(const forms::FormTable& table) {
  // The table's controls as the run time builds them, on a form no program is bound to.
  Session blank(table, [](forms::Form& /*form*/) { return std::shared_ptr<void>(); });
  // order_ takes boxes and buttons in component order, and refresh_focus and tab walk it as a
  // ring. Labels and timers stay out of it, so they can't get the focus. With several timers only
  // the last name is kept, so the model follows a single timer.
  for (const auto& component : blank.form().components()) {
    const std::string name = component->full_name();
    if (const auto* box = dynamic_cast<const forms::TextBox*>(component.get())) {
      boxes_[name] = {box->text(), box->max_length(), box->multi_line()};
      order_.push_back(name);
    } else if (dynamic_cast<const forms::CommandButton*>(component.get()) != nullptr) {
      buttons_[name] = {};
      order_.push_back(name);
    } else if (const auto* label = dynamic_cast<const forms::Label*>(component.get())) {
      captions_[name] = label->caption();
    } else if (dynamic_cast<const forms::Timer*>(component.get()) != nullptr) {
      has_timer_ = true;
      timer_name_ = name;
    }
  }
}

// load runs while started_ is still false, so controls it hides or disables don't move the focus
// yet. The focus is settled once afterwards: a control that load chose keeps it if it can,
// otherwise the first one able to take it does. An error raised in load becomes an expected box
// through deliver.
void Model::start() {
  deliver([this] { load(); });
  started_ = true;
  refresh_focus();
}

// Names that are neither a box nor a button, the empty name among them, give false.
bool Model::can_focus(const std::string& control) const {
  if (const auto box = boxes_.find(control); box != boxes_.end()) {
    return box->second.enabled && box->second.shown;
  }
  if (const auto button = buttons_.find(control); button != buttons_.end()) {
    return button->second.enabled && button->second.shown;
  }
  return false;
}

// Called after a change to an enabled or shown state. A focus that is still valid is left alone.
void Model::refresh_focus() {
  if (!started_) return;
  if (!focus_.empty() && can_focus(focus_)) return;
  const std::size_t count = order_.size();
  if (focus_.empty()) {
    const auto first = std::find_if(order_.begin(), order_.end(),
                                    [this](const std::string& c) { return can_focus(c); });
    focus_ = first == order_.end() ? std::string() : *first;
    return;
  }
  // The focused control has just become unable to hold the focus, so the search starts behind it
  // and wraps round. With three controls and the focus lost at index 2, it tries index 0 and then
  // 1. If none can take it, the focus becomes empty.
  const auto start =
      static_cast<std::size_t>(std::find(order_.begin(), order_.end(), focus_) - order_.begin());
  for (std::size_t step = 1; step < count; ++step) {
    const std::string& candidate = order_[(start + step) % count];
    if (can_focus(candidate)) {
      focus_ = candidate;
      return;
    }
  }
  focus_.clear();
}

void Model::tab(bool forward) {
  const std::size_t count = order_.size();
  if (count == 0) return;
  // Without a focus the start is chosen so that the first step lands on an end of the ring: going
  // forward, count - 1 plus 1 wraps to index 0; going backward, 0 minus 1 wraps to the last index.
  std::size_t start = forward ? count - 1 : 0;
  if (!focus_.empty()) {
    start =
        static_cast<std::size_t>(std::find(order_.begin(), order_.end(), focus_) - order_.begin());
  }
  // The steps run up to count itself, so the search comes back to the starting control last and a
  // lone focusable control keeps the focus. Adding count before subtracting step keeps the
  // unsigned index from wrapping below zero.
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t i = forward ? (start + step) % count : (start + count - step) % count;
    if (can_focus(order_[i])) {
      focus_ = order_[i];
      return;
    }
  }
}

void Model::set_text(const std::string& box, Text text) {
  BoxState& b = boxes_.at(box);
  // Setting the text a box already holds raises no change event. This also ends the recursion when
  // a change handler writes the same value back.
  if (b.text == text) return;
  b.text = std::move(text);
  // The new text is stored before the event runs, so a handler reads the new value. If the handler
  // raises an error, the text stays changed.
  change(box);
}

// A limit of 0 means no limit, as apply reads it. Text already in the box isn't cut when the limit
// shrinks; apply then counts the room as 0.
void Model::set_max_length(const std::string& box, std::int32_t max_length) {
  if (max_length < 0) forms::raise_error(forms::kInvalidArgument);
  boxes_.at(box).max_length = max_length;
}

void Model::set_enabled(const std::string& control, bool enabled) {
  if (auto box = boxes_.find(control); box != boxes_.end()) {
    box->second.enabled = enabled;
  } else {
    // A name that is neither a box nor a button makes at() throw std::out_of_range. deliver
    // catches only RuntimeError, so such a mistake in a model isn't turned into an expected box.
    buttons_.at(control).enabled = enabled;
  }
  refresh_focus();
}

void Model::set_shown(const std::string& control, bool shown) {
  if (auto box = boxes_.find(control); box != boxes_.end()) {
    box->second.shown = shown;
  } else {
    buttons_.at(control).shown = shown;
  }
  refresh_focus();
}

void Model::set_focus(const std::string& control) {
  if (!can_focus(control)) forms::raise_error(forms::kInvalidArgument);
  focus_ = control;
}

// Expects a box and, for a form with a timer, lets time pass while it is open. The index k is
// taken before advance, because ticks under the box may add further boxes. run_seed's session hook
// computes the same index from its own list, so both sides wait equally long.
void Model::message_box(const Text& message) {
  expected_.push_back({message, 0});
  const std::size_t k = expected_.size() - 1;
  // A depth rather than a flag, since a tick delivered under this box can open another one.
  // deliver_tick catches the run-time errors of those ticks, so the matching decrement is still
  // reached.
  ++modal_;
  if (has_timer_ && under_box_) {
    if (const std::int64_t ms = under_box_(k); ms > 0) advance(ms);
  }
  --modal_;
}

void Model::report(const forms::RuntimeError& error) {
  expected_.push_back({forms::from_utf8(forms::error_message(error)), error.number()});
}

// Runs an event handler as the run time would: a run-time error ends the handler and shows up as a
// box with its number. What the handler changed before the error stays changed.
void Model::deliver(const std::function<void()>& event) {
  try {
    event();
  } catch (const forms::RuntimeError& error) {
    report(error);
  }
}

// A running timer starts a full new interval from the present time: at 1200 ms with an interval of
// 500 the next tick is due at 1700. Time already waited is lost.
void Model::changed_timer() {
  if (running()) {
    due_ = now_ + interval_;
  } else {
    due_.reset();
  }
}

void Model::set_interval(std::int32_t interval) {
  if (interval < 0) forms::raise_error(forms::kInvalidArgument);
  // Assigning the same value must not restart the countdown, so it returns before changed_timer.
  // set_timer_enabled follows the same rule.
  if (interval_ == interval) return;
  interval_ = interval;
  changed_timer();
}

void Model::set_timer_enabled(bool enabled) {
  if (timer_enabled_ == enabled) return;
  timer_enabled_ = enabled;
  changed_timer();
}

// A tick that fails sets the interval to 0, then the error is recorded as an expected box. A
// failing handler therefore doesn't report again on a later tick until the program sets an
// interval.
void Model::deliver_tick() {
  try {
    tick();
  } catch (const forms::RuntimeError& error) {
    deliver([this] { set_interval(0); });
    report(error);
  }
}

// Delivers the ticks that fall due on the way to the target. From 0 with an interval of 500,
// advancing by 1200 ticks at 500 and 1000 and leaves the clock at 1200 with the next tick due at
// 1500.
void Model::advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  while (due_ && *due_ <= target) {
    now_ = std::max(now_, *due_);
    *due_ += interval_;
    // The next due time must be set before the tick runs: the handler may open a box under which
    // advance is entered again, or may change or stop the timer. Either would otherwise work from
    // a stale due time.
    deliver_tick();
  }
  // An advance nested in a tick may already have carried the clock past this target, and the clock
  // must not go back.
  now_ = std::max(now_, target);
}

void Model::user_edit(const std::string& box, Text text) {
  deliver([&] { set_text(box, std::move(text)); });
}

// Predicts the effect of an action and returns whether the session should take it. take_step
// compares this answer with the one from perform, so both must agree on what counts as refused.
bool Model::apply(const Action& action) {
  using Kind = Action::Kind;
  // Where the keys go: the model's own idea of the focus, which compare() holds to the session.
  const auto focused_box = [this]() -> BoxState* {
    if (modal() || focus_.empty()) return nullptr;
    const auto box = boxes_.find(focus_);
    return box == boxes_.end() ? nullptr : &box->second;
  };
  switch (action.kind) {
    case Kind::Type: {
      if (!action.target.empty()) {
        if (modal() || !can_focus(action.target)) return false;
        focus_ = action.target;
      }
      bool all = true;
      for (const char16_t key : action.text) {
        // The box is looked up again for each key, because the change handler of the previous key
        // may have moved the focus or disabled the box. If no box has the focus any more, the rest
        // of the keys are lost and the action counts as refused, though the earlier keys stay.
        BoxState* box = focused_box();
        if (box == nullptr) return false;
        const bool enter = key == u'\r' || key == u'\n';
        if (enter && !box->multi_line) {
          all = false;
          continue;
        }
        const Text piece = enter ? Text(u"\r\n") : Text(1, key);
        // -1 stands for no limit. Text the program has set beyond the limit would give a negative
        // room, hence the floor of 0.
        const std::int64_t room =
            box->max_length == 0
                ? -1
                : std::max<std::int64_t>(
                      0, box->max_length - static_cast<std::int64_t>(box->text.size()));
        // A key that doesn't fit is dropped, but the following ones are still tried. In a
        // multi-line box with limit 3 holding "ab", Enter needs two units and is dropped, then c
        // fits and gives "abc". The action is still reported as refused.
        if (room >= 0 && room < static_cast<std::int64_t>(piece.size())) {
          all = false;
          continue;
        }
        user_edit(focus_, box->text + piece);
      }
      return all;
    }
    case Kind::Paste: {
      BoxState* box = focused_box();
      if (box == nullptr) return false;
      Text piece;
      // A single-line box takes the paste up to its first line break. In a multi-line box a lone
      // CR, a lone LF and a CR LF pair each become one CR LF, so "a\nb" grows to four units before
      // the limit is applied.
      for (std::size_t i = 0; i < action.text.size(); ++i) {
        const char16_t c = action.text[i];
        if (c != u'\r' && c != u'\n') {
          piece += c;
          continue;
        }
        if (!box->multi_line) break;
        piece += u"\r\n";
        if (c == u'\r' && i + 1 < action.text.size() && action.text[i + 1] == u'\n') ++i;
      }
      if (box->max_length != 0) {
        const auto room = static_cast<std::size_t>(std::max<std::int64_t>(
            0, box->max_length - static_cast<std::int64_t>(box->text.size())));
        if (piece.size() > room) {
          // Worked out before the resize, since it needs the first unit that will be cut off.
          const bool splits_pair = room > 0 && piece[room - 1] >= 0xD800 &&
                                   piece[room - 1] <= 0xDBFF && piece[room] >= 0xDC00 &&
                                   piece[room] <= 0xDFFF;
          piece.resize(room);
          // Neither a line break nor a character made of two units is cut in half.
          if (!piece.empty() && (piece.back() == u'\r' || splits_pair)) piece.pop_back();
        }
      }
      // Nothing left to insert counts as refused, whether the clipboard text was empty, began with
      // a line break in a single-line box, or met a full box.
      if (piece.empty()) return false;
      user_edit(focus_, box->text + piece);
      return true;
    }
    case Kind::Clear: {
      if (focused_box() == nullptr) return false;
      // Clearing a box that is already empty is still taken, but set_text then raises no change
      // event.
      user_edit(focus_, Text());
      return true;
    }
    case Kind::ClickInto:
      if (modal() || !can_focus(action.target)) return false;
      focus_ = action.target;
      return true;
    case Kind::Press:
      // The button lookup is needed beside can_focus, which would accept a text box as well.
      if (modal() || !buttons_.contains(action.target) || !can_focus(action.target)) return false;
      // The focus moves before the click runs, so a handler that moves it elsewhere has the last
      // word. An error in the handler doesn't make the press refused.
      focus_ = action.target;
      deliver([this, &action] { click(action.target); });
      return true;
    case Kind::Tab:
    case Kind::BackTab:
      tab(action.kind == Kind::Tab);
      return true;
    case Kind::Advance:
      advance(action.ms);
      return true;
  }
  return false;
}

// Returns a line for each difference, or an empty string when session and model agree.
std::string Model::compare(const Session& s) const {
  std::ostringstream out;
  for (const auto& [name, box] : boxes_) {
    if (s.text(name) != box.text) {
      out << name << " holds \"" << forms::to_utf8(s.text(name).substr(0, 60)) << "\" ("
          << s.text(name).size() << " units), expected \"" << forms::to_utf8(box.text.substr(0, 60))
          << "\" (" << box.text.size() << " units)\n";
    }
    if (s.enabled(name) != box.enabled) out << name << " enabled " << s.enabled(name) << "\n";
    if (s.visible(name) != box.shown) out << name << " visible " << s.visible(name) << "\n";
  }
  for (const auto& [name, caption] : captions_) {
    if (s.caption(name) != caption) {
      out << name << " shows \"" << forms::to_utf8(s.caption(name)) << "\", expected \""
          << forms::to_utf8(caption) << "\"\n";
    }
  }
  for (const auto& [name, button] : buttons_) {
    if (s.enabled(name) != button.enabled) out << name << " enabled " << s.enabled(name) << "\n";
    if (s.visible(name) != button.shown) out << name << " visible " << s.visible(name) << "\n";
  }
  if (s.focus() != focus_)
    out << "focus on \"" << s.focus() << "\", expected \"" << focus_ << "\"\n";
  if (has_timer_) {
    if (s.interval(timer_name_) != interval_) {
      out << timer_name_ << " Interval " << s.interval(timer_name_) << ", expected " << interval_
          << "\n";
    }
    if (s.running(timer_name_) != running()) out << timer_name_ << " running " << running() << "\n";
    if (s.now() != now_) out << "clock " << s.now() << ", expected " << now_ << "\n";
  }
  const auto& seen = s.message_boxes();
  if (seen.size() != expected_.size()) {
    out << seen.size() << " boxes seen, " << expected_.size() << " expected\n";
  }
  for (std::size_t i = 0; i < std::min(seen.size(), expected_.size()); ++i) {
    const MessageBox& a = seen[i];
    const MessageBox& b = expected_[i];
    // Error boxes are compared by number alone; the wording counts only for the program's own
    // messages.
    if (a.error != b.error || (a.error == 0 && a.text != b.text)) {
      out << "box " << i << ": error " << a.error << " \"" << forms::to_utf8(a.text)
          << "\", expected error " << b.error << " \"" << forms::to_utf8(b.text) << "\"\n";
      // One box too many or too few shifts those behind it, so only the first mismatch is worth
      // showing.
      break;
    }
  }
  // The text from check counts as a difference like the lines above, so it must be empty when the
  // model has no complaint.
  out << check(s);
  return out.str();
}

// --- Driver ----------------------------------------------------------------------------------

Plan plan(int seeds, int steps) {
  Plan p{1, seeds, steps};
  if (const auto n = env_number("RANDOM_SEEDS")) p.seeds = static_cast<int>(*n);
  if (const auto n = env_number("RANDOM_STEPS")) p.steps = static_cast<int>(*n);
  // Read last because it overrides RANDOM_SEEDS: naming one seed runs that seed alone.
  if (const auto n = env_number("RANDOM_SEED")) {
    p.first_seed = static_cast<std::uint64_t>(*n);
    p.seeds = 1;
  }
  return p;
}

namespace {

// The random source of a session. The engine's sequence is fixed by the C++ standard but the
// distribution's is not, so a seed is sure to give the same choices only with the same standard
// library.
class Chooser {
 public:
  explicit Chooser(std::uint64_t seed) : rng_(seed) {}
  // Gives 0 to n - 1, so n must be at least 1. pick therefore needs a list that isn't empty, and
  // percent(0) is never true while percent(100) always is.
  int below(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
  bool percent(int p) { return below(100) < p; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }

 private:
  std::mt19937_64 rng_;
};

// The hostile inputs short enough to type.
const std::vector<Text>& typed_hostile_texts() {
  static const std::vector<Text> texts = [] {
    std::vector<Text> out;
    for (const Input& input : hostile_inputs()) {
      if (!input.paste) out.push_back(input.text);
    }
    return out;
  }();
  return texts;
}

Text random_text(Chooser& c) {
  return c.percent(65) ? c.pick(ordinary_texts()) : c.pick(typed_hostile_texts());
}

Action next_action(Chooser& c, const Session& s, const std::vector<std::string>& boxes,
                   const std::vector<std::string>& buttons, const Mix& mix) {
  using Kind = Action::Kind;
  // The order must match the case numbers of the switch below, with advance last as the default.
  // The weights are relative and need a sum above 0.
  const int weights[] = {mix.type, mix.paste, mix.clear,  mix.press,
                         mix.tab,  mix.click, mix.advance};
  int total = 0;
  for (const int w : weights)
    total += w;
  int roll = c.below(total);
  int which = 0;
  // Walks the weights until the roll falls inside one. With weights 5, 3 and 2 in front, a roll of
  // 6 passes the first, leaves 1 and lands on index 1, a paste.
  while (roll >= weights[which]) {
    roll -= weights[which];
    ++which;
  }
  Action a;
  switch (which) {
    case 0:
      a.kind = Kind::Type;
      a.text = random_text(c);
      break;
    case 1: {
      a.kind = Kind::Paste;
      static const std::vector<std::size_t> lengths = {19, 20, 21, 39, 40, 41, 100, 32767, 32768};
      a.text =
          c.percent(15) ? long_text(c.pick(lengths), c.percent(50) ? u'a' : u'7') : random_text(c);
      break;
    }
    case 2:
      a.kind = Kind::Clear;
      break;
    case 3: {
      a.kind = Kind::Press;
      // Mostly the buttons the user can see; now and then one that should refuse the press.
      std::vector<std::string> seen;
      // The choice depends on what the session shows at this moment, so a seed repeats its actions
      // only as long as the program behaves the same.
      for (const auto& b : buttons) {
        if (s.visible(b)) seen.push_back(b);
      }
      a.target = (seen.empty() || c.percent(10)) ? c.pick(buttons) : c.pick(seen);
      break;
    }
    case 4:
      a.kind = c.percent(75) ? Kind::Tab : Kind::BackTab;
      break;
    case 5: {
      a.kind = Kind::ClickInto;
      std::vector<std::string> all = boxes;
      all.insert(all.end(), buttons.begin(), buttons.end());
      a.target = c.pick(all);
      break;
    }
    default: {
      a.kind = Kind::Advance;
      // At least 1, so that below gets a valid range. 30 percent of the waits are 500, 1000, 1500
      // or 2000 ms, the others 1 to max.
      const std::int64_t max = std::max<std::int64_t>(1, mix.max_advance_ms);
      a.ms = c.percent(30) ? 500 * (1 + c.below(4)) : 1 + c.below(static_cast<int>(max));
      break;
    }
  }
  return a;
}

bool perform(Session& s, const Action& a) {
  using Kind = Action::Kind;
  switch (a.kind) {
    case Kind::Type:
      return a.target.empty() ? s.type(a.text) : s.type_into(a.target, a.text);
    case Kind::Paste:
      return s.paste(a.text);
    case Kind::Clear:
      return s.clear();
    case Kind::Press:
      return s.press(a.target);
    case Kind::Tab:
    case Kind::BackTab:
      s.tab(a.kind == Kind::Tab ? forms::Direction::Forward : forms::Direction::Backward);
      // A tab counts as taken even when the focus can't move, as in Model::apply.
      return true;
    case Kind::ClickInto:
      return s.click_into(a.target);
    case Kind::Advance:
      s.advance(a.ms);
      return true;
  }
  return false;
}

// The history ends with the failing action, so its size is both the number of the failing step and
// the step count that reruns the session just up to it. An empty history means the start itself
// differed.
std::string replay(const std::string& test_name, std::uint64_t seed, int steps,
                   const std::vector<Action>& history) {
  std::ostringstream out;
  std::error_code ec;
  // Linux gives the running binary's path here. Where the link can't be read, a placeholder goes
  // into the command instead.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  out << "seed " << seed << ", failed at step " << history.size() << " of " << steps << "\n"
      << "rerun: RANDOM_SEED=" << seed << " RANDOM_STEPS=" << history.size() << " "
      << (ec ? std::string("TEST_BINARY") : exe.string()) << " --gtest_filter='*" << test_name
      << "*'\n";
  const auto file = std::filesystem::temp_directory_path(ec) /
                    ("random-" + test_name + "-" + std::to_string(seed) + ".txt");
  std::ofstream full(file);
  for (std::size_t i = 0; i < history.size(); ++i)
    full << history[i].describe() << "  // step " << i + 1 << "\n";
  if (seed == 0) return out.str();
  out << "the whole session, as C++ against a Session s: " << file.string() << "\n";
  // The file holds the whole session, the message only its last 40 steps. For 55 steps, from is 15
  // and steps 16 to 55 are printed.
  const std::size_t from = history.size() > 40 ? history.size() - 40 : 0;
  if (from > 0) out << "  ... (" << from << " steps before)\n";
  for (std::size_t i = from; i < history.size(); ++i)
    out << "  " << history[i].describe() << "  // step " << i + 1 << "\n";
  return out.str();
}

// One action on the session and, where there is one, on the model; what differs afterwards or
// breaks a rule that holds for every window, or "".
std::string take_step(Session& s, Model* m, const Action& action, Tally& tally) {
  // Boxes from this index on were opened by this step; the tally, the invariants and the check of
  // allowed errors use it to leave out older ones.
  const std::size_t boxes_before = s.message_boxes().size();
  const bool expected = m != nullptr && m->apply(action);
  const bool taken = perform(s, action);
  ++tally.steps;
  if (!taken) ++tally.refused;
  for (std::size_t i = boxes_before; i < s.message_boxes().size(); ++i)
    ++tally.boxes[s.message_boxes()[i].error];
  std::string d = invariants(s, boxes_before);
  if (m == nullptr) return d;
  if (taken != expected) {
    d += std::string("the action was ") + (taken ? "taken" : "refused") + ", expected " +
         (expected ? "taken" : "refused") + "\n";
  }
  // Asked after the model has applied the action, so the answer may depend on its new state. This
  // catches an error that model and session agree on but that the step should not raise.
  const std::set<int> allowed = m->allowed_errors(action);
  for (std::size_t i = boxes_before; i < s.message_boxes().size(); ++i) {
    const int error = s.message_boxes()[i].error;
    if (error != 0 && !allowed.contains(error)) {
      d += "run-time error " + std::to_string(error) + " is not one this step allows\n";
    }
  }
  d += m->compare(s);
  return d;
}

}  // namespace

std::string Tally::summary() const {
  std::ostringstream out;
  out << steps << " steps, " << refused << " refused";
  for (const auto& [error, count] : boxes) {
    // Error 0 marks a program's own message. Three of them read "3 messages", two boxes with error
    // 13 read "2 errors 13".
    out << ", " << count << (error == 0 ? " messages" : " errors " + std::to_string(error));
  }
  return out.str();
}

std::string run_seed(const std::string& test_name, std::uint64_t seed, int steps,
                     const SessionFactory& open_session, const ModelFactory& make_model,
                     const Mix& mix, Tally& tally) {
  // How long the k-th box stays open, from seed and index alone. With its own Chooser it takes no
  // draws from the main one, and model and session get the same answer whichever asks first. Seed
  // 2 and box 3 use the generator seed 2000009.
  const auto under_box = [seed, &mix](std::size_t k) -> std::int64_t {
    Chooser c(seed * 1000003U + k);
    return c.percent(mix.under_box_percent) ? 1 + c.below(5000) : 0;
  };
  std::unique_ptr<Session> s = open_session();
  std::unique_ptr<Model> model = make_model ? make_model() : nullptr;
  if (model) model->set_under_box(under_box);
  if (!model || model->has_timer()) {
    s->on_message_box([&under_box](Session& session, const MessageBox& box) {
      // Model::report lets no time pass under an error box, so the session must not either.
      if (box.error != 0) return;
      // The box being shown is taken to be the last in the list already, which makes size - 1 the
      // same index as k in Model::message_box.
      if (const std::int64_t ms = under_box(session.message_boxes().size() - 1); ms > 0) {
        session.advance(ms);
      }
    });
  }
  if (model) model->start();
  std::vector<Action> history;
  if (const std::string d = model ? model->compare(*s) : invariants(*s, 0); !d.empty()) {
    return "at start:\n" + d + replay(test_name, seed, steps, history);
  }

  std::vector<std::string> boxes;
  std::vector<std::string> buttons;
  for (const auto& control : s->form().controls()) {
    if (dynamic_cast<const forms::TextBox*>(control) != nullptr)
      boxes.push_back(control->full_name());
    if (dynamic_cast<const forms::CommandButton*>(control) != nullptr)
      buttons.push_back(control->full_name());
  }

  Chooser chooser(seed);
  std::vector<Action> prelude;
  if (!mix.preludes.empty()) {
    // One more outcome than there are preludes, with 0 for none. With two preludes, each and the
    // plain start get a third of the seeds.
    const int which = chooser.below(static_cast<int>(mix.preludes.size()) + 1);
    if (which > 0) prelude = mix.preludes[static_cast<std::size_t>(which - 1)];
  }
  for (int step = 0; step < steps; ++step) {
    // Prelude actions count towards the steps and draw nothing from the chooser; random actions
    // take over where the prelude ends.
    const Action action = static_cast<std::size_t>(step) < prelude.size()
                              ? prelude[static_cast<std::size_t>(step)]
                              : next_action(chooser, *s, boxes, buttons, mix);
    // Recorded before it is performed, so that replay shows the failing action too.
    history.push_back(action);
    const std::string d = take_step(*s, model.get(), action, tally);
    if (!d.empty()) return d + replay(test_name, seed, steps, history);
  }
  return "";
}

// Runs a fixed list of actions with the same checks as a random session, stopping at the first
// difference. It installs no hook for time under a box. The failure text lists the whole script,
// including steps that were not reached.
std::string run_script(const std::vector<Action>& script, const SessionFactory& open_session,
                       const ModelFactory& make_model, Tally& tally) {
  std::unique_ptr<Session> s = open_session();
  std::unique_ptr<Model> model = make_model ? make_model() : nullptr;
  if (model) model->start();
  std::string d = model ? model->compare(*s) : invariants(*s, 0);
  for (std::size_t i = 0; i < script.size() && d.empty(); ++i)
    d = take_step(*s, model.get(), script[i], tally);
  if (d.empty()) return "";
  std::ostringstream out;
  out << d << "the session:\n";
  for (const Action& a : script)
    out << "  " << a.describe() << "\n";
  return out.str();
}

Tally run_plan(const std::string& test_name, const Plan& p, const SessionFactory& open_session,
               const ModelFactory& make_model, const Mix& mix) {
  Tally tally;
  for (int i = 0; i < p.seeds; ++i) {
    // Seeds are consecutive: a first seed of 5 with three seeds runs 5, 6 and 7.
    const std::uint64_t seed = p.first_seed + static_cast<std::uint64_t>(i);
    const std::string failure =
        run_seed(test_name, seed, p.steps, open_session, make_model, mix, tally);
    if (!failure.empty()) {
      // ADD_FAILURE doesn't leave the function, so the loop is ended here at the first failing
      // seed and the tally up to that point is still printed and returned.
      ADD_FAILURE() << test_name << ": " << failure;
      break;
    }
  }
  std::cout << test_name << ": " << p.seeds << " seeds from " << p.first_seed << ", "
            << tally.summary() << "\n";
  ::testing::Test::RecordProperty("tally", tally.summary());
  return tally;
}

}  // namespace reliability
