#pragma once

#include <QIcon>
#include <QString>

namespace forms::qt {

// An icon of every PNG size in a directory of resources (SIZE.png, as forms_icon_resources adds
// them); a null icon when there is none.
QIcon icon_from(const QString& dir);

// The icon the executable carries as its own (:/forms/icon/). Given to QApplication, every
// window shows it (X11's _NET_WM_ICON, a dock, Alt+Tab), installed or not.
inline QIcon own_icon() {
  return icon_from(QStringLiteral(":/forms/icon"));
}

}  // namespace forms::qt
