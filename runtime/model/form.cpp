/*
 * Builds a window's controls from a table of rows and routes events to them, holding the two
 * states the user's actions depend on: which control has the focus and how many modal boxes are
 * open. Handlers run through deliver, which turns a RuntimeError into a modal report, so the event
 * loop carries on. Edits and undo go through fit_edit first, then into the box's history, and only
 * then into the box. Focus changes pass through move_focus, which ends the typing step of the box
 * being left and tells the host.
 */
#include <algorithm>
#include <stdexcept>

#include "forms/model/form.hpp"

namespace forms {

// Each component keeps a reference to its row, so table_.rows must not grow, shrink or be replaced
// once this loop has begun.
Form::Form(FormTable table, Host& host) : table_(std::move(table)), host_(host) {
  for (const Row& row : table_.rows) {
    Control* container = nullptr;
    if (row.container != table_.name) {
      // find sees only the controls built so far, so a frame's row must come before the rows
      // inside it. An unknown name and a control that is not a frame both end as nullptr here.
      container = dynamic_cast<Frame*>(find(row.container));
      if (container == nullptr) {
        throw std::logic_error("form table: " + row.container + " is not a frame above " +
                               row.name.base);
      }
    }
    if (!row.make) throw std::logic_error("form table: " + row.name.base + " has no kind");
    components_.push_back(row.make(*this, row, container));
    Component* made = components_.back().get();
    if (auto* control = dynamic_cast<Control*>(made)) controls_.push_back(control);
    if (auto* timer = dynamic_cast<Timer*>(made)) timers_.push_back(timer);
  }
}

Control* Form::find(std::string_view full_name) const {
  for (Control* control : controls_) {
    if (control->full_name() == full_name) return control;
  }
  return nullptr;
}

Label& Form::label(std::string_view name, std::optional<int> index) const {
  return get<Label>(name, index);
}
TextBox& Form::text_box(std::string_view name) const {
  return get<TextBox>(name);
}
CommandButton& Form::button(std::string_view name) const {
  return get<CommandButton>(name);
}
Frame& Form::frame(std::string_view name) const {
  return get<Frame>(name);
}
Timer& Form::timer(std::string_view name) const {
  return get<Timer>(name);
}

ControlArray<Label> Form::labels(std::string_view name) const {
  return array<Label>(name);
}

void Form::start() {
  if (on_load_) deliver(on_load_);
  // Set after Load has run: until then refresh_focus returns at once, so controls hidden or
  // disabled by the handler do not move the focus about.
  started_ = true;
  refresh_focus();
}

void Form::deliver(const Handler& event) {
  try {
    event();
  } catch (const RuntimeError& error) {
    report(error);
  }
}

void Form::report(const RuntimeError& error) {
  run_modal([this, &error] { host_.report_error(error); });
}

void Form::run_modal(const Handler& show) {
  // A count, not a flag, since boxes can nest: a second box takes it from 1 to 2, and closing that
  // one leaves 1, still modal. Leave's destructor lowers it even when show throws.
  ++modal_depth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{modal_depth_};
  show();
}

void Form::deliver_tick(Timer& timer) {
  // A host may hand over a tick it queued before the timer stopped: it is no longer due.
  if (!timer.running()) return;
  // Not run through deliver, which would report the error before the timer could be stopped.
  try {
    timer.tick();
  } catch (const RuntimeError& error) {
    // Stop first, so the fault is reported once and not again at every tick under the box.
    timer.set_interval(0);
    report(error);
  }
}

void Form::message_box(const Text& message) {
  run_modal([this, &message] { host_.message_box(message); });
}

void Form::move_focus(Control* control) {
  if (focus_ == control) return;
  // Typing in a box the focus left and came back to is a step of its own.
  if (auto* box = dynamic_cast<TextBox*>(focus_)) box->history_.end_step();
  // Set before the host is told, so a host that asks for focus() during the call gets the new
  // control.
  focus_ = control;
  host_.focus_changed(control);
}

void Form::refresh_focus() {
  if (!started_) return;
  if (focus_ != nullptr && focus_->can_take_focus()) return;
  if (focus_ == nullptr) {
    const auto first = std::find_if(controls_.begin(), controls_.end(),
                                    [](const Control* c) { return c->can_take_focus(); });
    move_focus(first == controls_.end() ? nullptr : *first);
    return;
  }
  // The next control in tab order after the one that lost it, wrapping round.
  const auto here = std::find(controls_.begin(), controls_.end(), focus_);
  const auto count = controls_.size();
  const auto start = static_cast<std::size_t>(here - controls_.begin());
  // With 4 controls and the focus lost at index 2, this tries 3, 0, 1; the loser itself is left
  // out.
  for (std::size_t step = 1; step < count; ++step) {
    Control* candidate = controls_[(start + step) % count];
    if (candidate->can_take_focus()) {
      move_focus(candidate);
      return;
    }
  }
  move_focus(nullptr);
}

void Form::tab(Direction direction) {
  if (modal()) return;
  const bool forward = direction == Direction::Forward;
  const auto count = controls_.size();
  if (count == 0) return;
  // With no focus, the first step must land on an end: of 4 controls, forward gives (3 + 1) % 4 =
  // 0, backward (0 + 4 - 1) % 4 = 3.
  std::size_t start = forward ? count - 1 : 0;
  if (focus_ != nullptr) {
    const auto here = std::find(controls_.begin(), controls_.end(), focus_);
    start = static_cast<std::size_t>(here - controls_.begin());
  }
  // Runs up to count, so the last candidate is the starting control itself; if it alone can take
  // the focus, move_focus finds nothing to change.
  for (std::size_t step = 1; step <= count; ++step) {
    // count is added before step is subtracted because the unsigned difference would wrap below
    // zero.
    const std::size_t i = forward ? (start + step) % count : (start + count - step) % count;
    if (controls_[i]->can_take_focus()) {
      move_focus(controls_[i]);
      return;
    }
  }
}

bool Form::user_focus(Control& control) {
  if (modal() || !control.can_take_focus()) return false;
  move_focus(&control);
  return true;
}

bool Form::user_press(Control& control) {
  // takes_press is asked first, so a press on a kind that ignores it does not move the focus
  // either.
  if (!control.takes_press() || !user_focus(control)) return false;
  deliver([&control] { control.press(); });
  return true;
}

EditResult Form::preview_edit(const TextBox& box, const Proposal& proposal) const {
  if (modal() || !box.can_take_focus()) return {.text = box.text(), .caret = box.text().size()};
  return fit_edit(box.text(), proposal, box.multi_line(), box.max_length());
}

EditResult Form::user_edit(TextBox& box, const Proposal& proposal) {
  EditResult result = preview_edit(box, proposal);
  if (result.text != box.text()) {
    result.changed = true;
    // Recorded before Change runs: a handler's own set of the text starts the history afresh.
    box.history_.record(box.text(), result.text, result.caret, proposal.origin);
    deliver([&box, &result] { box.store(result.text); });
    // A Change handler may have set the text again: what it left is what stands.
    if (box.text() != result.text) {
      result.text = box.text();
      result.caret = std::min(result.caret, result.text.size());
    }
  }
  return result;
}

EditResult Form::user_undo(TextBox& box, bool redo) {
  const Text& stands = box.text();
  EditResult result{.text = stands, .caret = stands.size()};
  if (modal() || !box.can_take_focus()) return result;
  box.history_.end_step();
  const EditHistory::Step* step = box.history_.next(redo);
  if (step == nullptr) return result;
  std::size_t caret = 0;
  const Text proposed = EditHistory::apply(*step, stands, redo, &caret);
  // The range in the present text that the step replaces: for a step at 3 that removed 2 units and
  // inserted 3, undo replaces [3, 6) and redo [3, 5).
  const Proposal::Range replaced{step->at,
                                 step->at + (redo ? step->removed.size() : step->inserted.size())};
  result = fit_edit(stands, {proposed, EditOrigin::Undone, caret, replaced}, box.multi_line(),
                    box.max_length());
  if (!result.whole) {
    // Refused whole, the step kept to try again once it fits.
    return {.text = stands, .caret = replaced.from, .beep = true};
  }
  if (result.text == stands) return result;
  result.changed = true;
  // Must come before store, while the box still holds the old text. It pops the entry step points
  // to, so step must not be read after this.
  box.history_.taken(redo, stands, result.text, result.caret);
  deliver([&box, &result] { box.store(result.text); });
  if (box.text() != result.text) {
    result.text = box.text();
    result.caret = std::min(result.caret, result.text.size());
  }
  return result;
}

void Form::user_caret(TextBox& box, std::size_t from, std::size_t to) {
  // A selection may be given backwards: 7 and 4 become [4, 7).
  box.history_.caret_at(std::min(from, to), std::max(from, to));
}

}  // namespace forms
