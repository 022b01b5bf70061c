#include "forms/qt/icon.hpp"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <cstddef>
#include <cstring>
#include <utility>

namespace forms::qt {

QIcon icon_from(const QString& dir) {
  QIcon icon;
  const QDir sizes(dir, QStringLiteral("*.argb"));
  for (const QFileInfo& file : sizes.entryInfoList(QDir::Files)) {
    bool number = false;
    const int side = file.completeBaseName().toInt(&number);
    if (!number || side <= 0) continue;
    const QResource resource(file.filePath());
    const QByteArray pixels = resource.uncompressedData();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A file of another size than its name says is not shown.
    if (image.isNull() || static_cast<qsizetype>(image.sizeInBytes()) != pixels.size()) continue;
    std::memcpy(image.bits(), pixels.constData(), static_cast<std::size_t>(pixels.size()));
    icon.addPixmap(QPixmap::fromImage(std::move(image)));
  }
  return icon;
}

}  // namespace forms::qt
