// Draws an icon once and writes it as SVG and as the PNG sizes an icon theme expects, at build
// time. A program's icon is its number in white on its colour, the digits drawn as paths (from
// the face file given), so that no font is needed to show it; the launcher's is a tile in each
// program's colour.
//   forms_icons FONT OUT_DIR TITLE number COLOR TEXT
//   forms_icons FONT OUT_DIR TITLE tiles COLOR...
// writes OUT_DIR/icon.svg and OUT_DIR/SIZE.png for each size, and OUT_DIR/SIZE.argb for each
// size a window's icon comes in: the pixels as they are in memory (QImage's
// Format_ARGB32_Premultiplied, this machine's byte order), which a program shows without
// decoding anything (forms::qt::icon_from).
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::array kSizes{16, 24, 32, 48, 64, 128, 256};
constexpr int kLargestWindowIcon = 64;
constexpr double kView = 128;

struct Shape {
  QPainterPath path;
  QColor color;
};

QPainterPath rounded(double x, double y, double side, double radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, side, side), radius, radius);
  return path;
}

// The text's outline in the face, centred in the icon and at most 88 units wide.
QPainterPath digits(const QString& font_file, const QString& text) {
  const QRawFont font(font_file, 72);
  QPainterPath path;
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
  QPointF pen;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
    pen += advances[i];
  }
  const QRectF box = path.boundingRect();
  const double scale = box.width() > 88 ? 88 / box.width() : 1.0;
  QTransform place;
  place.translate(kView / 2, kView / 2);
  place.scale(scale, scale);
  place.translate(-box.center().x(), -box.center().y());
  return place.map(path);
}

// Two decimals at most, no trailing zeros: 12, 12.5, 12.25.
QString number(double value) {
  QString text = QString::number(value, 'f', 2);
  if (text.contains(QLatin1Char('.'))) text.remove(QRegularExpression(QStringLiteral("\\.?0+$")));
  return text;
}

QString svg_path(const QPainterPath& path) {
  QString data;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      data += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
    } else if (e.isLineTo()) {
      data += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
    } else if (e.isCurveTo()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1);
      const QPainterPath::Element end = path.elementAt(i + 2);
      data += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                  .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                       number(end.y));
      i += 2;
    }
  }
  return data;
}

bool write_svg(const QString& file, const QString& title, const std::vector<Shape>& shapes) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream svg(&out);
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
         "viewBox=\"0 0 128 128\">\n"
      << "  <title>" << title.toHtmlEscaped() << "</title>\n";
  for (const Shape& shape : shapes) {
    const char* rule = shape.path.fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero";
    svg << "  <path fill=\"" << shape.color.name() << "\" fill-rule=\"" << rule << "\" d=\""
        << svg_path(shape.path) << "\"/>\n";
  }
  svg << "</svg>\n";
  svg.flush();
  return out.error() == QFile::NoError;
}

QImage draw(int size, const std::vector<Shape>& shapes) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kView, size / kView);
  painter.setPen(Qt::NoPen);
  for (const Shape& shape : shapes)
    painter.fillPath(shape.path, shape.color);
  painter.end();
  return image;
}

bool write_raw(const QString& file, const QImage& image) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const auto bytes = static_cast<qint64>(image.sizeInBytes());
  return out.write(reinterpret_cast<const char*>(image.constBits()), bytes) == bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's notes on the platform it starts for nothing but drawing (no XDG_RUNTIME_DIR in a
  // build) are no news in a build log; this tool says its own failures.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "forms_icons: %s\n", qPrintable(message));
  });
  const QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  const bool numbered = args.size() == 7 && args[4] == QLatin1String("number");
  const bool tiles = args.size() >= 6 && args[4] == QLatin1String("tiles");
  if (!numbered && !tiles) {
    std::fputs(
        "usage: forms_icons FONT OUT_DIR TITLE number COLOR TEXT\n"
        "       forms_icons FONT OUT_DIR TITLE tiles COLOR...\n",
        stderr);
    return 2;
  }
  const QString &font = args[1], &dir = args[2], &title = args[3];
  if (!QRawFont(font, 72).isValid()) {
    std::fprintf(stderr, "forms_icons: cannot read the face %s\n", qPrintable(font));
    return 1;
  }

  std::vector<Shape> shapes;
  if (numbered) {
    shapes.push_back({rounded(8, 8, 112, 24), QColor(args[5])});
    shapes.push_back({digits(font, args[6]), Qt::white});
  } else {
    shapes.push_back({rounded(8, 8, 112, 24), QColor(QStringLiteral("#eceff1"))});
    // Up to eight tiles, four a row, in the programs' order.
    for (qsizetype i = 5; i < args.size() && i < 13; ++i) {
      const auto at = static_cast<double>(i - 5);
      shapes.push_back({rounded(15 + 26 * std::fmod(at, 4), 41 + 26 * std::floor(at / 4), 20, 4),
                        QColor(args[i])});
    }
  }
  bool ok = write_svg(dir + QStringLiteral("/icon.svg"), title, shapes);
  for (const int size : kSizes) {
    const QImage image = draw(size, shapes);
    ok = image.save(QStringLiteral("%1/%2.png").arg(dir).arg(size), "PNG") && ok;
    if (size <= kLargestWindowIcon)
      ok = write_raw(QStringLiteral("%1/%2.argb").arg(dir).arg(size), image) && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "forms_icons: cannot write into %s\n", qPrintable(dir));
    return 1;
  }
  return 0;
}
