/*
 * Keeps a control's state and walks its chain of containers to find where it stands, whether it
 * shows and whether it can hold the focus. Setters ignore a value already in force; otherwise they
 * store it, then tell the host. Visible and Enabled then have the form recheck the focus, which
 * must come last because it depends on the stored value.
 */
#include "forms/model/control.hpp"

#include "forms/model/form.hpp"

namespace forms {

Component::Component(Form& form, const Row& row) : form_(form), row_(row) {}

std::string Component::full_name() const {
  // Tests that an index is present, not its value, so element 0 still gets its "(0)".
  if (!index()) return name();
  return name() + "(" + std::to_string(*index()) + ")";
}

Control::Control(Form& form, const Row& row, Control* container)
    : Component(form, row), container_(container) {}

// Places are relative to the container: left 100 in a frame at 200 gives 300.
Place Control::window_place() const {
  Place at = place();
  for (const Control* c = container_; c != nullptr; c = c->container_) {
    at.left += c->place().left;
    at.top += c->place().top;
  }
  return at;
}

void Control::set_visible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  form().host().changed(*this, Property::Visible);
  form().refresh_focus();
}

void Control::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  form().host().changed(*this, Property::Enabled);
  form().refresh_focus();
}

bool Control::shown() const {
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (!c->visible_) return false;
  }
  return true;
}

bool Control::can_take_focus() const {
  if (!takes_focus()) return false;
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (!c->enabled_) return false;
  }
  return shown();
}

bool Control::has_focus() const {
  return form().focus() == this;
}

void Control::set_focus() {
  if (!can_take_focus()) raise_error(kInvalidArgument);
  form().move_focus(this);
}

Captioned::Captioned(Form& form, const Row& row, Control* container, Text caption)
    : Control(form, row, container), caption_(std::move(caption)) {}

void Captioned::set_caption(Text caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  form().host().changed(*this, Property::Caption);
}

}  // namespace forms
