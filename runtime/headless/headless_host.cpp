/*
 * Runs a form with no window: user actions become calls on the Form, and what the Form reports
 * back through Host is kept or dropped. Typing and pasting go to the end of the box that has the
 * focus at that moment. timer_changed keeps one due time per running timer, and advance plays
 * these out against now_, so time passes only when a caller asks. Message boxes are recorded and
 * wait for nobody.
 */
#include <algorithm>
#include <stdexcept>

#include "forms/headless/headless_host.hpp"

namespace forms::headless {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

}  // namespace

HeadlessHost::HeadlessHost(FormTable table, const Binder& bind)
    : form_(std::make_unique<Form>(std::move(table), static_cast<Host&>(*this))) {
  // The program is bound before start() so that its handlers are in place when Load is raised.
  program_ = bind(*form_);
  form_->start();
}

HeadlessHost::~HeadlessHost() = default;

Control& HeadlessHost::control(std::string_view name) const {
  Control* c = form_->find(name);
  if (c == nullptr) throw std::invalid_argument("no control " + std::string(name));
  return *c;
}

TextBox* HeadlessHost::focused_text_box() const {
  if (form_->modal()) return nullptr;
  return dynamic_cast<TextBox*>(form_->focus());
}

EditResult HeadlessHost::edit(TextBox& text_box, Text text, EditOrigin origin) {
  // Taken first, since the braces below move text before they would ask its size.
  const std::size_t caret = text.size();
  return form_->user_edit(text_box, {std::move(text), origin, caret});
}

bool HeadlessHost::type(const Text& keys) {
  bool all = true;
  for (const char16_t key : keys) {
    // Looked up again for each key, as an edit can run a handler that moves the focus. A CR LF in
    // keys is two Enters: each unit adds its own break.
    TextBox* box = focused_text_box();
    if (box == nullptr) return false;
    // Enter is a line break; a one-line box keeps nothing of it.
    const Text piece = key == kCr || key == kLf ? Text(u"\r\n") : Text(1, key);
    // edit stands left of && so that the keys after a cut one are still sent.
    all = edit(*box, box->text() + piece, EditOrigin::Typed).whole && all;
  }
  return all;
}

bool HeadlessHost::type_into(std::string_view text_box, const Text& keys) {
  return click_into(text_box) && type(keys);
}

bool HeadlessHost::paste(const Text& text) {
  TextBox* box = focused_text_box();
  if (box == nullptr) return false;
  return edit(*box, box->text() + text, EditOrigin::Pasted).changed;
}

bool HeadlessHost::clear() {
  TextBox* box = focused_text_box();
  if (box == nullptr) return false;
  form_->user_caret(*box, 0, box->text().size());
  edit(*box, Text(), EditOrigin::Typed);
  return true;
}

bool HeadlessHost::undo() {
  TextBox* box = focused_text_box();
  return box != nullptr && form_->user_undo(*box, false).changed;
}

bool HeadlessHost::redo() {
  TextBox* box = focused_text_box();
  return box != nullptr && form_->user_undo(*box, true).changed;
}

bool HeadlessHost::click_into(std::string_view name) {
  return form_->user_focus(control(name));
}

bool HeadlessHost::press(std::string_view name) {
  return form_->user_press(control(name));
}

void HeadlessHost::tab(Direction direction) {
  form_->tab(direction);
}

void HeadlessHost::advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  for (;;) {
    // Searched afresh each round, because a tick can add, drop or move due times. With an Interval
    // of 100 started at 0, advance(250) ticks at 100 and 200 and leaves the clock at 250.
    const auto next = std::min_element(
        due_.begin(), due_.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (next == due_.end() || next->second > target) break;
    Timer& timer = *next->first;
    // A nested advance from a handler may have taken the clock further; it must not go back.
    now_ = std::max(now_, next->second);
    // The next tick is due one Interval after this one, whatever this tick takes.
    next->second += timer.interval();
    // Comes last: the tick may stop the timer, and timer_changed then erases the entry next points
    // to.
    form_->deliver_tick(timer);
  }
  now_ = std::max(now_, target);
}

std::vector<Text> HeadlessHost::messages() const {
  std::vector<Text> out;
  for (const MessageBox& box : message_boxes_) {
    if (box.error == 0) out.push_back(box.text);
  }
  return out;
}

std::vector<int> HeadlessHost::errors() const {
  std::vector<int> out;
  for (const MessageBox& box : message_boxes_) {
    if (box.error != 0) out.push_back(box.error);
  }
  return out;
}

Text HeadlessHost::caption(std::string_view name) const {
  const auto* captioned = dynamic_cast<const Captioned*>(&control(name));
  if (captioned == nullptr) throw std::invalid_argument(std::string(name) + " has no caption");
  return captioned->caption();
}

Text HeadlessHost::text(std::string_view name) const {
  const auto* text_box = dynamic_cast<const TextBox*>(&control(name));
  if (text_box == nullptr) throw std::invalid_argument(std::string(name) + " is no text box");
  return text_box->text();
}

bool HeadlessHost::enabled(std::string_view name) const {
  return control(name).enabled();
}
bool HeadlessHost::visible(std::string_view name) const {
  return control(name).shown();
}

std::string HeadlessHost::focus() const {
  const Control* c = form_->focus();
  return c == nullptr ? std::string() : c->full_name();
}

std::int32_t HeadlessHost::interval(std::string_view name) const {
  return form_->timer(name).interval();
}

bool HeadlessHost::running(std::string_view name) const {
  return form_->timer(name).running();
}

void HeadlessHost::changed(const Control& /*control*/, Property /*property*/) {}
void HeadlessHost::focus_changed(const Control* /*control*/) {}

void HeadlessHost::timer_changed(Timer& timer) {
  if (timer.running()) {
    // Counts a full Interval from now, replacing an earlier due time: set to 30 at 50, the timer
    // is due at 80.
    due_[&timer] = now_ + timer.interval();
  } else {
    due_.erase(&timer);
  }
}

void HeadlessHost::open_message_box(MessageBox box) {
  // Recorded before the hook runs, so the hook finds it in message_boxes(). The hook gets the
  // local copy, which stands even if it clears the list.
  message_boxes_.push_back(box);
  if (on_message_box_) on_message_box_(*this, box);
}

void HeadlessHost::message_box(const Text& message) {
  open_message_box({message, 0});
}

void HeadlessHost::report_error(const RuntimeError& error) {
  // The error box is modal too: the form takes no input while it is open.
  open_message_box({from_utf8(error_message(error)), error.number()});
}

}  // namespace forms::headless
