#include "forms/qt/icon.hpp"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <cstring>
#include <utility>

namespace forms::qt {

namespace {

// A folder of resources with its list of names, which QResource keeps to itself.
struct ResourceFolder : QResource {
  using QResource::children;
  using QResource::QResource;
};

}  // namespace

QIcon icon_from(const QString& dir) {
  QIcon icon;
  // The folder's own list of names: a QDir listing sorts them and builds a QFileInfo for each,
  // a quarter of a million instructions at every start.
  const QString suffix = QStringLiteral(".argb");
  for (const QString& name : ResourceFolder(dir).children()) {
    if (!name.endsWith(suffix)) continue;
    bool number = false;
    const int side = QStringView(name).chopped(suffix.size()).toInt(&number);
    if (!number || side <= 0) continue;
    const QResource resource(dir + QLatin1Char('/') + name);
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
