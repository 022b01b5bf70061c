/*
 * Builds one icon from the PNG files directly inside a directory; without any, it stays null.
 */
#include "forms/qt/icon.hpp"

#include <QDir>
#include <QFileInfo>

namespace forms::qt {

QIcon icon_from(const QString& dir) {
  QIcon icon;
  const QDir sizes(dir, QStringLiteral("*.png"));
  for (const QFileInfo& file : sizes.entryInfoList(QDir::Files))
    icon.addFile(file.filePath());
  return icon;
}

}  // namespace forms::qt
