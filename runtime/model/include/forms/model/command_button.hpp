#pragma once

#include <string>
#include <utility>

#include "forms/model/control.hpp"

namespace forms {

// Takes the focus; a press raises Click.
class CommandButton final : public Captioned {
 public:
  using Captioned::Captioned;
  bool takes_focus() const override { return true; }
  // A press sets Value true.
  bool takes_press() const override { return true; }
  void press() override { set_value(true); }
  // Value: false. Setting it true raises Click inside the set, on a hidden or disabled button
  // too.
  void set_value(bool value);
  void on_click(Handler handler) { on_click_ = std::move(handler); }

 private:
  Handler on_click_;
};

// The row of a command button: name, container, caption, place, font.
inline Row button(Name name, std::string container, Text caption, Place place, Font font = {}) {
  return kind_row<CommandButton>(std::move(name), std::move(container), place, std::move(font),
                                 std::move(caption));
}

}  // namespace forms
