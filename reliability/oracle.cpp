/*
 * Judges a window after a step in three separate ways: by rules that hold for any window, by what
 * an undo or a redo may bring back, and by comparison with a second window that a model's handlers
 * drive. start() builds that second window and wires its events to the virtual handlers, apply()
 * performs an action on it, and compare() reads the two windows side by side. The handlers reach
 * their window through form_, which bind() sets, so start() must come before apply() and
 * compare(). Findings are returned as text, and an empty string means there were none.
 */
#include "oracle.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace reliability {

using forms::headless::MessageBox;

std::string invariants(HeadlessHost& s, std::size_t message_boxes_before) {
  std::ostringstream out;
  const forms::Form& form = s.form();
  // The keyboard is never lost: the focus is on a control that can hold it, and it is nowhere
  // only while no control can take it.
  const forms::Control* focus = form.focus();
  if (focus != nullptr && !focus->can_take_focus()) {
    out << "the focus is on " << focus->full_name() << ", which cannot hold it\n";
  }
  // A modal form is exempt: its focus may be nowhere even though a control could take it. One such
  // control is proof enough, so the search stops at the first.
  if (focus == nullptr && !form.modal()) {
    for (const forms::Control* control : form.controls()) {
      if (control->can_take_focus()) {
        out << "the focus is nowhere, but " << control->full_name() << " could take it\n";
        break;
      }
    }
  }
  // A box is either the program's own message, with a text, or a run-time error the run time
  // knows, its number leading its text.
  static const std::set<int> known = {forms::kInvalidArgument, forms::kOverflow,
                                      forms::kSubscriptOutOfRange, forms::kTypeMismatch};
  const auto& shown = s.message_boxes();
  for (std::size_t i = message_boxes_before; i < shown.size(); ++i) {
    const auto& box = shown[i];
    if (box.error == 0 && box.text.empty()) out << "box " << i << ": a message with no text\n";
    if (box.error != 0 && !known.contains(box.error)) {
      out << "box " << i << ": error " << box.error << " is none the run time raises\n";
    }
    // The space after the number is part of the test: without it, error 1 would accept a text that
    // starts with "Error 13".
    if (box.error != 0 &&
        !forms::to_utf8(box.text).starts_with("Error " + std::to_string(box.error) + " ")) {
      out << "box " << i << ": the error's text does not give its number\n";
    }
  }
  return out.str();
}

// Must run before every action, since the texts seen here are the only ones that after() accepts
// as held. Clearing text_ first leaves it empty when the focus is not on a text box. Hashes are
// stored, so the memory used does not grow with the length of the texts.
void UndoWatch::before(HeadlessHost& s) {
  box_ = s.focus();
  text_.clear();
  for (const forms::Control* control : s.form().controls()) {
    const auto* box = dynamic_cast<const forms::TextBox*>(control);
    if (box == nullptr) continue;
    held_[control->full_name()].insert(std::hash<Text>{}(box->text()));
    if (control->full_name() == box_) text_ = box->text();
  }
}

std::string UndoWatch::after(HeadlessHost& s, const Action& action, bool taken) {
  using Kind = Action::Kind;
  const bool undoing = action.kind == Kind::Undo || action.kind == Kind::Redo;
  // Emptying last_ before any return means that another kind of action, or an undo that was not
  // taken, ends the pair: only neighbouring steps are compared.
  std::optional<Taken> last = std::exchange(last_, std::nullopt);
  if (!undoing || !taken) return "";
  std::ostringstream out;
  const auto& box = s.form().text_box(box_);
  const Text& now = box.text();
  const char* what = action.kind == Kind::Undo ? "an undo" : "a redo";
  // A Change handler may set the box's text itself: what it sets is the program's.
  if (!box.handles_change() && !held_[box_].contains(std::hash<Text>{}(now))) {
    out << what << " in " << box_ << " brought a text it never held\n";
  }
  // A box already over its limit may stay there or shrink, but not grow. With a limit of 5 and 8
  // units before, 7 units pass and 9 are reported. A limit of 0 means no limit.
  if (box.max_length() > 0 && now.size() > text_.size() &&
      now.size() > static_cast<std::size_t>(box.max_length())) {
    out << what << " in " << box_ << " went past its MaxLength\n";
  }
  // Two undos in a row go further back, so only opposite kinds are compared. If an undo turned
  // "xy" into "x", last->before is "xy", and a redo straight after it must show "xy" again.
  if (last && last->box == box_ && last->kind != action.kind && now != last->before) {
    out << what << " in " << box_ << " right after the other did not give back its text\n";
  }
  last_ = Taken{box_, action.kind, text_};
  return out.str();
}

// --- Model -----------------------------------------------------------------------------------

Model::Model(forms::FormTable table) : table_(std::move(table)) {}

Model::~Model() = default;

void Model::bind(forms::Form& form) {
  // Set before the handlers are wired, because load() and the others find their controls through
  // it. Each handler below holds its own copy of the name, as the local string ends with its loop
  // pass.
  form_ = &form;
  form.on_load([this] { load(); });
  for (forms::Control* control : form.controls()) {
    const std::string name = control->full_name();
    if (auto* box = dynamic_cast<forms::TextBox*>(control)) {
      box->on_change([this, name] { change(name); });
    } else if (auto* button = dynamic_cast<forms::CommandButton*>(control)) {
      button->on_click([this, name] { click(name); });
    }
  }
  for (forms::Timer* timer : form.timers()) {
    const std::string name = timer->full_name();
    timer->on_timer([this, name] { tick(name); });
  }
}

void Model::start() {
  // window_ is assigned only after the constructor returns, so whatever runs during construction
  // must use form_. The empty pointer returned means there is no separate program object to keep
  // alive: the handlers belong to this Model.
  window_ = std::make_unique<HeadlessHost>(table_, [this](forms::Form& form) {
    bind(form);
    return std::shared_ptr<void>();
  });
  if (under_message_box_) {
    window_->on_message_box(
        [under = under_message_box_](HeadlessHost& host, const MessageBox& box) {
          if (box.error != 0) return;
          // The index of the newest box counts run-time errors too, although they add no time:
          // after an error as box 0, the program's first message asks for 1. A result of zero or
          // less leaves the clock alone.
          if (const std::int64_t ms = under(host.message_boxes().size() - 1); ms > 0) {
            host.advance(ms);
          }
        });
  }
}

bool Model::apply(const Action& action) {
  return perform(*window_, action);
}

forms::Label& Model::label(const std::string& name) const {
  // The cast gives null both for an unknown name and for a control of another kind, so both end in
  // the exception.
  auto* l = dynamic_cast<forms::Label*>(form_->find(name));
  if (l == nullptr) throw std::invalid_argument("no label " + name);
  return *l;
}

Text Model::text(const std::string& box) const {
  return form_->text_box(box).text();
}

Text Model::caption(const std::string& name) const {
  return label(name).caption();
}

void Model::set_caption(const std::string& name, Text caption) {
  label(name).set_caption(std::move(caption));
}

void Model::set_text(const std::string& box, Text text) {
  form_->text_box(box).set_text(std::move(text));
}

void Model::set_max_length(const std::string& box, std::int32_t max_length) {
  form_->text_box(box).set_max_length(max_length);
}

void Model::set_enabled(const std::string& control, bool enabled) {
  form_->find(control)->set_enabled(enabled);
}

void Model::set_shown(const std::string& control, bool shown) {
  form_->find(control)->set_visible(shown);
}

void Model::set_focus(const std::string& control) {
  form_->find(control)->set_focus();
}

void Model::message_box(const Text& message) {
  form_->message_box(message);
}

forms::Timer& Model::timer(const std::string& name) const {
  const auto& timers = form_->timers();
  if (!name.empty()) return form_->timer(name);
  // An empty name is accepted only when it is unambiguous: a form with no timer throws just as one
  // with two does.
  if (timers.size() != 1)
    throw std::logic_error("name the timer: the form has " + std::to_string(timers.size()));
  return *timers.front();
}

void Model::set_interval(std::int32_t interval, const std::string& name) {
  timer(name).set_interval(interval);
}

void Model::set_timer_enabled(bool enabled, const std::string& name) {
  timer(name).set_enabled(enabled);
}

std::string Model::compare(HeadlessHost& s) const {
  std::ostringstream out;
  HeadlessHost& m = *window_;
  const auto shown = [](const Text& text) {
    // The text is cut at 60 units but its full length is given, so long texts that differ only
    // further on can still be told apart if their lengths differ.
    return "\"" + forms::to_utf8(text.substr(0, 60)) + "\" (" + std::to_string(text.size()) +
           " units)";
  };
  // Both windows are built from one table: their controls stand in the same order.
  const auto& seen_controls = s.form().controls();
  const auto& model_controls = m.form().controls();
  for (std::size_t i = 0; i < std::min(seen_controls.size(), model_controls.size()); ++i) {
    const forms::Control& a = *seen_controls[i];
    const forms::Control& b = *model_controls[i];
    if (const auto* box = dynamic_cast<const forms::TextBox*>(&a)) {
      // The unchecked cast relies on position i holding the same kind of control in both windows.
      const Text& expected = static_cast<const forms::TextBox&>(b).text();
      if (box->text() != expected) {
        out << a.full_name() << " holds " << shown(box->text()) << ", expected " << shown(expected)
            << "\n";
      }
    } else if (const auto* label = dynamic_cast<const forms::Label*>(&a)) {
      const Text& expected = static_cast<const forms::Label&>(b).caption();
      if (label->caption() != expected) {
        out << a.full_name() << " shows " << shown(label->caption()) << ", expected "
            << shown(expected) << "\n";
      }
    }
    // Only the host's value is written, since the model's must be the opposite.
    if (a.enabled() != b.enabled()) out << a.full_name() << " enabled " << a.enabled() << "\n";
    if (a.shown() != b.shown()) out << a.full_name() << " visible " << a.shown() << "\n";
  }
  if (s.focus() != m.focus()) {
    out << "focus on \"" << s.focus() << "\", expected \"" << m.focus() << "\"\n";
  }
  for (const forms::Timer* timer : s.form().timers()) {
    const std::string name = timer->full_name();
    if (s.interval(name) != m.interval(name)) {
      out << name << " Interval " << s.interval(name) << ", expected " << m.interval(name) << "\n";
    }
    if (s.running(name) != m.running(name)) out << name << " running " << s.running(name) << "\n";
  }
  // Time let pass under message boxes counts as well, so both windows must be given the same
  // amounts.
  if (s.now() != m.now()) out << "clock " << s.now() << ", expected " << m.now() << "\n";
  const auto& seen = s.message_boxes();
  const auto& expected = m.message_boxes();
  if (seen.size() != expected.size()) {
    out << seen.size() << " boxes seen, " << expected.size() << " expected\n";
  }
  for (std::size_t i = 0; i < std::min(seen.size(), expected.size()); ++i) {
    const MessageBox& a = seen[i];
    const MessageBox& b = expected[i];
    if (a.error != b.error || a.text != b.text) {
      out << "box " << i << ": error " << a.error << " \"" << forms::to_utf8(a.text)
          << "\", expected error " << b.error << " \"" << forms::to_utf8(b.text) << "\"\n";
      // One missing box shifts all that follow, so only the first difference is told: A, C against
      // A, B, C reports the counts and box 1.
      break;
    }
  }
  out << check(s);
  return out.str();
}

}  // namespace reliability
