#include "command_button_view.hpp"

#include "fonts.hpp"
#include "forms/qt/text.hpp"
#include "qt_host.hpp"

namespace forms::qt {

CommandButtonView::CommandButtonView(CommandButton& button, QtHost& host, QWidget* parent)
    : View(button, host, new QPushButton(to_qstring(button.caption()), parent)), button_(button) {
  QPushButton* b = this->button();
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(b, &QPushButton::clicked, b, [this, &button] {
    this->host().deliver([this, &button] { this->host().form().user_press(button); });
  });
}

void CommandButtonView::changed(Property property) {
  if (property != Property::Caption) return View::changed(property);
  button()->setText(to_qstring(button_.caption()));
  place();
}

void CommandButtonView::place() {
  View::place();
  fit_caption(*button(), button_.font(), one_line(button()->text(), button()->width()));
}

}  // namespace forms::qt
