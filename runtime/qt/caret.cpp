#include "forms/qt/caret.hpp"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>

namespace forms::qt {

CaretBlink::CaretBlink(std::chrono::milliseconds idle, int flash_time) : flash_time_(flash_time) {
  idle_.setSingleShot(true);
  idle_.setInterval(idle);
  connect(&idle_, &QTimer::timeout, this, [] { QApplication::setCursorFlashTime(0); });
  QCoreApplication::instance()->installEventFilter(this);
  // A window just opened is one the user is about to work in.
  wake();
}

CaretBlink::~CaretBlink() {
  QCoreApplication::instance()->removeEventFilter(this);
}

int CaretBlink::platform_flash_time() {
  return QGuiApplication::styleHints()->cursorFlashTime();
}

bool CaretBlink::blinking() const {
  return QApplication::cursorFlashTime() != 0;
}

void CaretBlink::wake() {
  if (flash_time_ == 0) {
    if (blinking()) QApplication::setCursorFlashTime(0);
    return;  // nothing blinks, so nothing to stop later
  }
  if (QApplication::cursorFlashTime() != flash_time_) QApplication::setCursorFlashTime(flash_time_);
  idle_.start();
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees one key once for each object it passes through; restarting the timer again
  // costs next to nothing.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
      wake();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace forms::qt
