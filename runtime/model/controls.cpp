/*
 * Applies what a program sets on its controls. A value already in force is ignored; a new one is
 * stored before the host is told and before any handler runs, so whoever reads the control back
 * finds the new value. Negative limits and intervals raise an error before anything is stored.
 */
#include <algorithm>

#include "forms/form.hpp"

namespace forms {

Control::Control(Form& form, const Row& row, Control* container)
    : form_(form), row_(row), container_(container) {}

std::string Control::full_name() const {
  if (index() < 0) return name();
  return name() + "(" + std::to_string(index()) + ")";
}

void Control::set_visible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  form_.host().changed(*this, Property::Visible);
  form_.refresh_focus();
}

void Control::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  form_.host().changed(*this, Property::Enabled);
  form_.refresh_focus();
}

bool Control::shown() const {
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (!c->visible_) return false;
  }
  return true;
}

bool Control::can_take_focus() const {
  const bool focusable = kind() == Kind::TextBox || kind() == Kind::CommandButton;
  // One disabled container is enough to refuse the focus, even if the control itself is enabled.
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (!c->enabled_) return false;
  }
  return focusable && shown();
}

bool Control::has_focus() const {
  return form_.focus() == this;
}

void Control::set_focus() {
  if (!can_take_focus()) raise_error(kInvalidArgument);
  form_.move_focus(this);
}

Label::Label(Form& form, const Row& row, Control* container)
    : Control(form, row, container), caption_(row.caption) {}

void Label::set_caption(Text caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  form().host().changed(*this, Property::Caption);
}

TextBox::TextBox(Form& form, const Row& row, Control* container)
    : Control(form, row, container), text_(row.caption), max_length_(row.other.max_length) {}

// MaxLength is not applied here, so a program can store a longer text. A Change handler may set
// the text again; setting the same text ends the nesting.
void TextBox::set_text(Text text) {
  if (text_ == text) return;
  text_ = std::move(text);
  form().host().changed(*this, Property::Text);
  if (on_change_) on_change_();
}

void TextBox::set_max_length(std::int32_t max_length) {
  if (max_length < 0) raise_error(kInvalidArgument);
  if (max_length_ == max_length) return;
  max_length_ = max_length;
  form().host().changed(*this, Property::MaxLength);
}

std::int64_t TextBox::room(std::int64_t replaced) const {
  if (max_length_ == 0) return -1;
  const auto kept = static_cast<std::int64_t>(text_.size()) - replaced;
  // With a limit of 10, 8 characters and 3 replaced, 5 are kept and 5 fit. A text past the limit
  // gives 0, since a negative result would read as no limit.
  return std::max<std::int64_t>(0, max_length_ - kept);
}

Text TextBox::fit_paste(const Text& clipboard, std::int64_t replaced) const {
  Text out;
  for (std::size_t i = 0; i < clipboard.size(); ++i) {
    const char16_t c = clipboard[i];
    if (c != u'\r' && c != u'\n') {
      out += c;
      continue;
    }
    if (!multi_line()) break;
    out += u"\r\n";
    // Skips the LF of a CR LF pair, which would otherwise become a second line break.
    if (c == u'\r' && i + 1 < clipboard.size() && clipboard[i + 1] == u'\n') ++i;
  }
  const std::int64_t left = room(replaced);
  if (left >= 0 && left < static_cast<std::int64_t>(out.size())) {
    out.resize(static_cast<std::size_t>(left));
    // The loop writes CR only as part of CR LF, so a CR at the end is half a break. "a\nb" becomes
    // "a\r\nb"; with room for 2 it is cut to "a\r", then to "a".
    if (!out.empty() && out.back() == u'\r') out.pop_back();
  }
  return out;
}

void CommandButton::set_value(bool value) {
  if (value && on_click_) on_click_();
}

void Timer::set_interval(std::int32_t interval) {
  // 0 is accepted and leaves the timer not running.
  if (interval < 0) raise_error(kInvalidArgument);
  if (interval_ == interval) return;
  interval_ = interval;
  form().host().timer_changed(*this);
}

void Timer::set_timer_enabled(bool enabled) {
  if (timer_enabled_ == enabled) return;
  timer_enabled_ = enabled;
  form().host().timer_changed(*this);
}

// Does not check running() itself; that is left to Form::deliver_tick.
void Timer::tick() {
  if (on_timer_) on_timer_();
}

}  // namespace forms
