/*
 * Runs a form with no screen: the session is itself the form's host, plays the user's part and
 * keeps the boxes the program opens. Input goes through the form's user_ calls, so the model's own
 * rules decide what is accepted. Time is a counter that advance() moves, delivering the ticks that
 * fall due on the way.
 */
#include <algorithm>
#include <stdexcept>

#include "forms/testing.hpp"

namespace forms::testing {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

}  // namespace

Session::Session(FormTable table, const Binder& bind)
    : form_(std::make_unique<Form>(std::move(table), static_cast<Host&>(*this))) {
  // Bound before start(), so that handlers are in place for what starting the form raises.
  program_ = bind(*form_);
  form_->start();
}

Session::~Session() = default;

Control& Session::control(std::string_view name) const {
  Control* c = form_->find(name);
  if (c == nullptr) throw std::invalid_argument("no control " + std::string(name));
  return *c;
}

TextBox* Session::focused_box() const {
  Control* c = form_->focus();
  if (c == nullptr || c->kind() != Kind::TextBox || form_->modal()) return nullptr;
  return static_cast<TextBox*>(c);
}

// The proposal is the box's whole new text, with the caret at its end.
EditResult Session::edit(TextBox& box, Text text, EditOrigin origin) {
  const std::size_t caret = text.size();
  return form_->user_edit(box, {std::move(text), origin, caret});
}

bool Session::type(const Text& keys) {
  bool all = true;
  for (const char16_t key : keys) {
    // Looked up again for each key, since a handler run by the last key may have moved the focus
    // or left a box open.
    TextBox* box = focused_box();
    if (box == nullptr) return false;
    // Enter is a line break; a one-line box keeps nothing of it.
    const Text piece = key == kCr || key == kLf ? Text(u"\r\n") : Text(1, key);
    // The edit stands before && so that later keys are still tried after one is refused.
    all = edit(*box, box->text() + piece, EditOrigin::Typed).whole && all;
  }
  return all;
}

bool Session::type_into(std::string_view box, const Text& keys) {
  return click_into(box) && type(keys);
}

bool Session::paste(const Text& text) {
  TextBox* box = focused_box();
  if (box == nullptr) return false;
  // A paste that was cut still counts, as long as the text changed.
  return edit(*box, box->text() + text, EditOrigin::Pasted).changed;
}

bool Session::clear() {
  TextBox* box = focused_box();
  if (box == nullptr) return false;
  edit(*box, Text(), EditOrigin::Typed);
  // True says that a box had the focus, even if it was already empty.
  return true;
}

bool Session::click_into(std::string_view name) {
  return form_->user_focus(control(name));
}

bool Session::press(std::string_view name) {
  Control& c = control(name);
  return c.kind() == Kind::CommandButton && form_->user_press(static_cast<CommandButton&>(c));
}

void Session::tab(bool forward) {
  form_->tab(forward);
}

void Session::advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  for (;;) {
    const auto next = std::min_element(
        due_.begin(), due_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (next == due_.end() || next->second > target) break;
    Timer& timer = *next->first;
    // A handler may call advance() itself and carry the clock beyond this tick's time; max keeps
    // it from going back.
    now_ = std::max(now_, next->second);
    // The next tick is due one Interval after this one, whatever this tick takes.
    next->second += timer.interval();
    form_->deliver_tick(timer);
  }
  now_ = std::max(now_, target);
}

std::vector<Text> Session::messages() const {
  std::vector<Text> out;
  for (const Box& box : boxes_) {
    // Error number 0 marks a program's message; errors() takes the others.
    if (box.error == 0) out.push_back(box.text);
  }
  return out;
}

std::vector<int> Session::errors() const {
  std::vector<int> out;
  for (const Box& box : boxes_) {
    if (box.error != 0) out.push_back(box.error);
  }
  return out;
}

Text Session::caption(std::string_view name) const {
  const Control& c = control(name);
  switch (c.kind()) {
    case Kind::Label:
      return static_cast<const Label&>(c).caption();
    case Kind::CommandButton:
      return static_cast<const CommandButton&>(c).caption();
    case Kind::Frame:
      return static_cast<const Frame&>(c).caption();
    default:
      throw std::invalid_argument(std::string(name) + " has no caption");
  }
}

Text Session::text(std::string_view name) const {
  const Control& c = control(name);
  if (c.kind() != Kind::TextBox) throw std::invalid_argument(std::string(name) + " is no box");
  return static_cast<const TextBox&>(c).text();
}

bool Session::enabled(std::string_view name) const {
  return control(name).enabled();
}
bool Session::visible(std::string_view name) const {
  return control(name).shown();
}

std::string Session::focus() const {
  const Control* c = form_->focus();
  return c == nullptr ? std::string() : c->full_name();
}

std::int32_t Session::interval(std::string_view name) const {
  return form_->timer(name).interval();
}

bool Session::running(std::string_view name) const {
  return form_->timer(name).running();
}

// Nothing to redraw: the queries read the model each time.
void Session::changed(const Control& /*control*/, Property /*property*/) {}
void Session::focus_changed(const Control* /*control*/) {}

void Session::timer_changed(Timer& timer) {
  if (timer.running()) {
    // A whole Interval from now, replacing a tick already pending.
    due_[&timer] = now_ + timer.interval();
  } else {
    due_.erase(&timer);
  }
}

void Session::open_box(Box box) {
  // Recorded before the handler runs, so messages() and errors() already include it there, and a
  // box opened inside the handler comes after it.
  boxes_.push_back(box);
  if (on_box_) on_box_(*this, box);
}

void Session::message_box(const Text& message) {
  open_box({message, 0});
}

void Session::report_error(const RuntimeError& error) {
  // The error box is modal too: the form takes no input while it is open.
  open_box({from_utf8(error_message(error)), error.number()});
}

}  // namespace forms::testing
