#pragma once

#include <QIcon>
#include <QString>

namespace forms::qt {

// An icon of the raw pixels in a directory of resources (SIZE.argb, as forms_icon_resources
// adds them); a null icon when there is none. Nothing to decode: read as PNG files, the icons
// cost each start 3-4 ms (Qt loads every image plugin to tell a file's format, then decodes it).
QIcon icon_from(const QString& dir);

// The icon the executable carries as its own (:/forms/icon/). Given to QApplication, every
// window shows it (X11's _NET_WM_ICON: a title bar, a task list, Alt+Tab), installed or not;
// Qt copies each of its sizes to the display before the window maps, so it holds the sizes a
// window manager draws. The menu's larger ones come from the installed theme.
inline QIcon own_icon() {
  return icon_from(QStringLiteral(":/forms/icon"));
}

}  // namespace forms::qt
