/*
 * Puts a widget where the model's table places it and copies the model's visibility and enabled
 * state to it, at first showing and on each later change.
 */
#include "view.hpp"

#include "fonts.hpp"
#include "forms/model/control.hpp"

namespace forms::qt {

View::View(Control& model, QtHost& host, QWidget* widget)
    : model_(model), host_(host), widget_(widget) {
  widget->setObjectName(QString::fromStdString(model.full_name()));
  widget->setFont(font_for(model.font()));
}

void View::show_initial() {
  place();
  if (!model_.visible()) widget_->hide();
  widget_->setEnabled(model_.enabled());
}

void View::changed(Property property) {
  // The QPointer turns null once Qt deletes the widget, and the model may still report changes
  // after that.
  if (widget_ == nullptr) return;
  switch (property) {
    case Property::Visible:
      widget_->setVisible(model_.visible());
      break;
    case Property::Enabled:
      widget_->setEnabled(model_.enabled());
      break;
    default:
      break;
  }
}

void View::place() {
  const Place& p = model_.place();
  widget_->setGeometry(pixels(p.left), pixels(p.top), pixels(p.width), pixels(p.height));
}

}  // namespace forms::qt
