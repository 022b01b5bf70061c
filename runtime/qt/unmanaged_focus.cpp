#include "forms/qt/unmanaged_focus.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace forms::qt {

namespace {

struct Free {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

// The window a window's _NET_SUPPORTING_WM_CHECK names; none where it has none or is gone.
xcb_window_t check_window_of(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t check) {
  xcb_generic_error_t* error = nullptr;
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, check, XCB_ATOM_WINDOW, 0, 1), &error));
  std::free(error);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
    return XCB_NONE;
  xcb_window_t named = XCB_NONE;
  std::memcpy(&named, xcb_get_property_value(reply.get()), sizeof named);
  return named;
}

}  // namespace

UnmanagedFocus::UnmanagedFocus() {
  // On X's own platform only: another (offscreen) may answer for X with no connection.
  if (QGuiApplication::platformName() != QLatin1StringView("xcb")) return;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  connection_ = x11->connection();
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  static constexpr char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
  // Asked now, read when a window has mapped: no round trip before the first window shows.
  check_cookie_ = xcb_intern_atom(connection_, 0, sizeof kCheck - 1, kCheck);
  check_asked_ = true;
  QCoreApplication::instance()->installNativeEventFilter(this);
}

UnmanagedFocus::~UnmanagedFocus() {
  if (connection_ == nullptr) return;
  if (check_asked_) xcb_discard_reply(connection_, check_cookie_.sequence);
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool UnmanagedFocus::manager_alive() {
  if (check_asked_) {
    check_asked_ = false;
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection_, check_cookie_, nullptr));
    if (atom) check_ = atom->atom;
  }
  const xcb_window_t named = check_window_of(connection_, root_, check_);
  const bool alive = named != XCB_NONE && check_window_of(connection_, named, check_) == named;
  if (alive && named != watched_) {
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(xcb_request_check(connection_, xcb_change_window_attributes_checked(
                                                 connection_, named, XCB_CW_EVENT_MASK, &mask)));
    watched_ = named;
  }
  return alive;
}

void UnmanagedFocus::give_focus_to_top() {
  if (mapped_.empty() || manager_alive()) return;
  // The open message box, where one is: the windows under it take no input. Else the last
  // window mapped.
  xcb_window_t top = mapped_.back();
  if (const QWindow* modal = QGuiApplication::modalWindow()) {
    const auto id = static_cast<xcb_window_t>(modal->winId());
    if (std::find(mapped_.begin(), mapped_.end(), id) != mapped_.end()) top = id;
  }
  // Checked: a window the server is still reparenting is not viewable yet, and takes it when it
  // is mapped again.
  std::free(xcb_request_check(
      connection_,
      xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, top, XCB_CURRENT_TIME)));
}

bool UnmanagedFocus::nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const auto forget = [this](xcb_window_t window) {
    const auto it = std::find(mapped_.begin(), mapped_.end(), window);
    if (it == mapped_.end()) return false;
    mapped_.erase(it);
    return true;
  };
  switch (event->response_type & ~0x80) {
    case XCB_MAP_NOTIFY: {
      const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
      // Of a window of ours, not a popup that takes no focus (a menu) nor the manager's check.
      if (map->event != map->window || map->override_redirect || map->window == watched_) break;
      forget(map->window);
      mapped_.push_back(map->window);
      give_focus_to_top();
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* unmap = static_cast<const xcb_unmap_notify_event_t*>(message);
      if (unmap->event == unmap->window && forget(unmap->window)) give_focus_to_top();
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (destroyed->window == watched_) {
        // The manager died: the focus it held for a window of ours is nobody's now.
        watched_ = XCB_NONE;
        give_focus_to_top();
      } else if (destroyed->event == destroyed->window && forget(destroyed->window)) {
        give_focus_to_top();
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace forms::qt
