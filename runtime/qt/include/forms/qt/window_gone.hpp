#pragma once

#include <QAbstractNativeEventFilter>

class QWidget;

namespace forms::qt {

// Another client may destroy a window (XDestroyWindow, as `xdotool windowclose` does): Qt would
// go on with no window, so the event loop ends as if the user had closed it. Watches from its
// construction to its end; construct once the application exists.
class WindowGone final : public QAbstractNativeEventFilter {
 public:
  explicit WindowGone(const QWidget& window);
  ~WindowGone() override;
  WindowGone(const WindowGone&) = delete;
  WindowGone& operator=(const WindowGone&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  const QWidget& window_;
};

}  // namespace forms::qt
