/*
 * Registers the Qt view of each kind and makes the right one for a control.
 */
#include "views.hpp"

#include <stdexcept>

#include "command_button_view.hpp"
#include "forms/model/form.hpp"
#include "frame_view.hpp"
#include "label_view.hpp"
#include "text_box_view.hpp"

namespace forms::qt {

std::unique_ptr<View> Views::make(Control& control, QtHost& host, QWidget* parent) const {
  // The lookup goes by the control's exact class: one derived from a registered kind would not be
  // found.
  const auto it = makers_.find(typeid(control));
  if (it == makers_.end()) throw std::logic_error("no Qt view for " + control.full_name());
  return it->second(control, host, parent);
}

Views standard_views() {
  Views views;
  views.add<Frame, FrameView>();
  views.add<Label, LabelView>();
  views.add<TextBox, TextBoxView>();
  views.add<CommandButton, CommandButtonView>();
  return views;
}

}  // namespace forms::qt
