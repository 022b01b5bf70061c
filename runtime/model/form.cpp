#include <algorithm>
#include <stdexcept>

#include "forms/form.hpp"

namespace forms {

namespace {

std::unique_ptr<Control> make_control(Form& form, const Row& row, Control* container) {
  switch (row.kind) {
    case Kind::Frame:
      return std::make_unique<Frame>(form, row, container);
    case Kind::Label:
      return std::make_unique<Label>(form, row, container);
    case Kind::TextBox:
      return std::make_unique<TextBox>(form, row, container);
    case Kind::CommandButton:
      return std::make_unique<CommandButton>(form, row, container);
    case Kind::Timer:
      return std::make_unique<Timer>(form, row, container);
  }
  throw std::logic_error("unknown control kind");
}

}  // namespace

Form::Form(FormTable table, Host& host) : table_(std::move(table)), host_(host) {
  for (const Row& row : table_.rows) {
    Control* container = nullptr;
    if (row.container != table_.name) {
      container = find(row.container);
      if (container == nullptr || container->kind() != Kind::Frame) {
        throw std::logic_error("form table: " + row.container + " is not a frame above " +
                               row.name.base);
      }
    }
    controls_.push_back(make_control(*this, row, container));
  }
}

Control* Form::find(std::string_view full_name) const {
  for (const auto& control : controls_) {
    if (control->full_name() == full_name) return control.get();
  }
  return nullptr;
}

template <class C>
C& Form::get(std::string_view name, int index, Kind kind) const {
  for (const auto& control : controls_) {
    if (control->name() == name && control->index() == index && control->kind() == kind) {
      return static_cast<C&>(*control);
    }
  }
  throw std::logic_error("form table has no control " + std::string(name));
}

Label& Form::label(std::string_view name, int index) const {
  return get<Label>(name, index, Kind::Label);
}
TextBox& Form::text_box(std::string_view name) const {
  return get<TextBox>(name, -1, Kind::TextBox);
}
CommandButton& Form::button(std::string_view name) const {
  return get<CommandButton>(name, -1, Kind::CommandButton);
}
Frame& Form::frame(std::string_view name) const {
  return get<Frame>(name, -1, Kind::Frame);
}
Timer& Form::timer(std::string_view name) const {
  return get<Timer>(name, -1, Kind::Timer);
}

ControlArray<Label> Form::labels(std::string_view name) const {
  std::vector<Label*> elements;
  for (const auto& control : controls_) {
    if (control->name() == name && control->index() >= 0 && control->kind() == Kind::Label) {
      elements.push_back(static_cast<Label*>(control.get()));
    }
  }
  if (elements.empty()) throw std::logic_error("form table has no array " + std::string(name));
  return ControlArray<Label>(std::move(elements));
}

void Form::start() {
  if (on_load_) deliver(on_load_);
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

void Form::run_modal(const Handler& box) {
  ++modal_depth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{modal_depth_};
  box();
}

void Form::deliver_tick(Timer& timer) {
  // A host may hand over a tick it queued before the timer stopped: it is no longer due.
  if (!timer.running()) return;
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
  focus_ = control;
  host_.focus_changed(control);
}

void Form::refresh_focus() {
  if (!started_) return;
  if (focus_ != nullptr && focus_->can_take_focus()) return;
  if (focus_ == nullptr) {
    const auto first = std::find_if(controls_.begin(), controls_.end(),
                                    [](const auto& c) { return c->can_take_focus(); });
    move_focus(first == controls_.end() ? nullptr : first->get());
    return;
  }
  // The next control in tab order after the one that lost it, wrapping round.
  const auto here = std::find_if(controls_.begin(), controls_.end(),
                                 [this](const auto& c) { return c.get() == focus_; });
  const auto count = controls_.size();
  const auto start = static_cast<std::size_t>(here - controls_.begin());
  for (std::size_t step = 1; step < count; ++step) {
    Control* candidate = controls_[(start + step) % count].get();
    if (candidate->can_take_focus()) {
      move_focus(candidate);
      return;
    }
  }
  move_focus(nullptr);
}

void Form::tab(bool forward) {
  if (modal()) return;
  const auto count = controls_.size();
  if (count == 0) return;
  std::size_t start = forward ? count - 1 : 0;
  if (focus_ != nullptr) {
    const auto here = std::find_if(controls_.begin(), controls_.end(),
                                   [this](const auto& c) { return c.get() == focus_; });
    start = static_cast<std::size_t>(here - controls_.begin());
  }
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t i = forward ? (start + step) % count : (start + count - step) % count;
    if (controls_[i]->can_take_focus()) {
      move_focus(controls_[i].get());
      return;
    }
  }
}

bool Form::user_focus(Control& control) {
  if (modal() || !control.can_take_focus()) return false;
  move_focus(&control);
  return true;
}

bool Form::user_press(CommandButton& button) {
  if (!user_focus(button)) return false;
  deliver([&button] { button.set_value(true); });
  return true;
}

EditResult Form::user_edit(TextBox& box, const Proposal& proposal) {
  if (modal() || !box.can_take_focus()) {
    EditResult refused{.text = box.text(), .caret = box.text().size()};
    return refused;
  }
  EditResult result = fit_edit(box.text(), proposal, box.multi_line(), box.max_length());
  if (result.text != box.text()) {
    result.changed = true;
    deliver([&box, &result] { box.set_text(result.text); });
    // A Change handler may have set the text again: what it left is what stands.
    if (box.text() != result.text) {
      result.text = box.text();
      result.caret = std::min(result.caret, result.text.size());
    }
  }
  return result;
}

}  // namespace forms
