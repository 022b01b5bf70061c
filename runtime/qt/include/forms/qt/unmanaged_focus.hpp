#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <vector>

namespace forms::qt {

// Without a window manager nothing gives a window the keyboard: X keeps the focus where it was
// or lets it follow the pointer, and Qt, which asks the manager to activate a window where one
// has announced itself, is not heard once it has died. Where none runs (none ever did, or the
// one that ran is gone), the process's windows take the focus themselves, as a client without a
// manager does: a window when it is mapped, the window under a closed one (a message box), and
// the topmost when the manager dies. Where a manager lives, it decides. On X only; construct
// once the application exists, before the windows are shown.
class UnmanagedFocus final : public QAbstractNativeEventFilter {
 public:
  UnmanagedFocus();
  ~UnmanagedFocus() override;
  UnmanagedFocus(const UnmanagedFocus&) = delete;
  UnmanagedFocus& operator=(const UnmanagedFocus&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  // Whether a window manager lives: the window the root names as its check window names itself.
  // Watches that window, to hear when the manager dies.
  bool manager_alive();
  void give_focus_to_top();

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  xcb_intern_atom_cookie_t check_cookie_{};
  bool check_asked_ = false;  // the atom's reply not read yet
  xcb_atom_t check_ = XCB_NONE;
  xcb_window_t watched_ = XCB_NONE;   // the live manager's check window
  std::vector<xcb_window_t> mapped_;  // the process's windows on screen, the last on top
};

}  // namespace forms::qt
