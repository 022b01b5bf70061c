/*
 * Shows a model button as a Qt push button: mouse and keyboard presses both end in the clicked
 * signal, which goes through the host's deliver() to the form's user_press(), while caption
 * changes come back through changed().
 */
#include "command_button_view.hpp"

#include <QKeyEvent>

#include "fonts.hpp"
#include "forms/model/form.hpp"
#include "forms/strings/strings.hpp"
#include "qt_host.hpp"

namespace forms::qt {

namespace {

// Return and the keypad's Enter press the focused button, as Space does.
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that one is masked out; Ctrl+Return still goes to
    // Qt's own handling.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      QPushButton::keyPressEvent(event);
      return;
    }
    // A held key clicks once; its repeats are swallowed.
    if (!event->isAutoRepeat()) click();
  }
};

}  // namespace

CommandButtonView::CommandButtonView(CommandButton& button, QtHost& host, QWidget* parent)
    : View(button, host, new PushButton(strings::to_qstring(button.caption()), parent)),
      button_(button) {
  QPushButton* b = this->button();
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(b, &QPushButton::clicked, b, [this, &button] {
    this->host().deliver([this, &button] { this->host().form().user_press(button); });
  });
}

void CommandButtonView::changed(Property property) {
  if (property != Property::Caption) return View::changed(property);
  button()->setText(strings::to_qstring(button_.caption()));
  // A new caption may need another stretch, so it is fitted again, starting from the model's font.
  place();
}

void CommandButtonView::place() {
  View::place();
  fit_caption(*button(), button_.font(), one_line(button()->text(), button()->width()));
}

}  // namespace forms::qt
