/*
 * Quits the application once the X server reports the watched window destroyed, filtering native
 * events for as long as the object lives.
 */
#include "forms/qt/window_gone.hpp"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWidget>

namespace forms::qt {

WindowGone::WindowGone(const QWidget& window) : window_(window) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowGone::~WindowGone() {
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowGone::nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event that a client sent with SendEvent; it is masked off so that the
  // type compares equal.
  if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
  if (destroyed->window == window_.winId()) QCoreApplication::quit();
  return false;
}

}  // namespace forms::qt
