#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "forms/model/host.hpp"     // IWYU pragma: export
#include "forms/model/table.hpp"    // IWYU pragma: export
#include "forms/values/values.hpp"  // IWYU pragma: export

namespace forms {

class Form;
using Handler = std::function<void()>;

// A named entry of the form table: a control, or a timer.
class Component {
 public:
  Component(Form& form, const Row& row);
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& name() const { return row_.name.base; }
  // Set for an element of a control array.
  std::optional<int> index() const { return row_.name.index; }
  // "Label14(3)" for an array element, else the name.
  std::string full_name() const;

 protected:
  Form& form() const { return form_; }
  const Row& row() const { return row_; }

 private:
  Form& form_;
  const Row& row_;
};

// Something drawn in the window, inside the form or a frame.
class Control : public Component {
 public:
  Control(Form& form, const Row& row, Control* container);

  Control* container() const { return container_; }
  // Where the table puts it, in twips inside its container's inner area.
  const Place& place() const { return row().place; }
  // The same place in twips from the window's inner area.
  Place window_place() const;
  // Blank family: the run time's default font.
  const Font& font() const { return row().font; }

  // Visible: true.
  bool visible() const { return visible_; }
  void set_visible(bool visible);
  // Enabled: true.
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Visible itself and inside visible frames.
  bool shown() const;
  // Whether the kind ever takes the keyboard focus: none unless it says so.
  virtual bool takes_focus() const { return false; }
  // Takes it now: a focusable kind, shown, and enabled with every frame around it.
  bool can_take_focus() const;
  bool has_focus() const;
  // Error 5 when the control cannot take the focus.
  void set_focus();
  // Whether a user's press (a click, Space) does something beyond the focus: not unless the
  // kind says so.
  virtual bool takes_press() const { return false; }
  // What the press does, once the control has the focus.
  virtual void press() {}

 private:
  Control* container_;
  bool visible_ = true;
  bool enabled_ = true;
};

// A control that shows a caption: a label, a frame, a button.
class Captioned : public Control {
 public:
  Captioned(Form& form, const Row& row, Control* container, Text caption);
  // Caption: as the table gives it.
  const Text& caption() const { return caption_; }
  void set_caption(Text caption);

 private:
  Text caption_;
};

// The row of a kind K: the columns every row has, and what K's constructor takes after its
// container (its caption or first text, its options), kept until the form is built.
template <class K, class... Args>
Row kind_row(Name name, std::string container, Place place, Font font, Args... args) {
  return {std::move(name), std::move(container), place, std::move(font),
          [... args = std::move(args)](Form& form, const Row& row, Control* in) {
            return std::make_unique<K>(form, row, in, args...);
          }};
}

}  // namespace forms
