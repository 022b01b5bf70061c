/*
 * Setting Value to true runs Click before returning; false does nothing.
 */
#include "forms/model/command_button.hpp"

namespace forms {

void CommandButton::set_value(bool value) {
  if (value && on_click_) on_click_();
}

}  // namespace forms
