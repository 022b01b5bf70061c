#include "fonts.hpp"

#include "forms/model/table.hpp"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace forms::qt {

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;
// The run time's default font, where a row names none.
constexpr double kDefaultPoints = 7.5;  // 10 px
constexpr int kNarrowest = 70;

// The first of the families that is installed, else the desktop's sans-serif face. A face is
// given one family: given several, Qt sorts every installed font into the face's fallbacks as it
// loads it, about a third of a millisecond of start-up a family; given one, only once a
// character is missing from it.
QString installed(std::initializer_list<QString> families) {
  for (const QString& family : families) {
    if (!QFontDatabase::styles(family).isEmpty()) return family;
  }
  return QStringLiteral("Sans Serif");
}

}  // namespace

QFont font_for(const Font& font) {
  QFont f;
  double points = font.points;
  if (font.family.empty()) {
    // The default face: narrow enough that the dashed leaders fit their labels.
    f.setFamily(installed({QStringLiteral("Liberation Sans Narrow")}));
    points = kDefaultPoints;
  } else if (font.family == "Sans Serif") {
    f.setFamily(installed({QStringLiteral("Liberation Sans")}));
  } else if (font.family == "Arial Black") {
    // A true heavy face; Lato has Black and Black Italic.
    f.setFamily(installed({QStringLiteral("Arial Black"), QStringLiteral("Lato")}));
  } else {
    f.setFamily(installed({QString::fromStdString(font.family)}));
  }
  f.setPixelSize(static_cast<int>(std::lround(points * kPixelsPerPoint)));
  f.setWeight(static_cast<QFont::Weight>(font.weight));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

Overflow one_line(const QString& text, int width) {
  return [text, width](const QFont& font) {
    const int need = QFontMetrics(font).horizontalAdvance(text) + 8;
    return need <= width ? 1.0 : static_cast<double>(width - 8) / (need - 8);
  };
}

Overflow wrapped(const QString& text, Qt::Alignment alignment, QSize size) {
  return [text, alignment, size](const QFont& font) {
    if (text.isEmpty()) return 1.0;
    const QRect need = QFontMetrics(font).boundingRect(QRect(0, 0, size.width(), 100000),
                                                       Qt::TextWordWrap | alignment, text);
    if (need.width() <= size.width() && need.height() <= size.height()) return 1.0;
    return std::min(static_cast<double>(size.width()) / need.width(),
                    std::sqrt(static_cast<double>(size.height()) / need.height()));
  };
}

void fit_caption(QWidget& widget, const Font& font, const Overflow& overflow) {
  if (!widget.geometry().intersects(widget.parentWidget()->rect())) return;
  // Each stretch tried loads a face of its own at start-up, so guess it from the overflow and
  // step down only if the guess falls short.
  QFont face = font_for(font);
  const auto stretch_of = [](const QFont& f) { return f.stretch() > 0 ? f.stretch() : 100; };
  for (double ratio = overflow(face); ratio < 1.0 && stretch_of(face) > kNarrowest;
       ratio = overflow(face)) {
    const int current = stretch_of(face);
    face.setStretch(std::max(kNarrowest, std::min(current - 1, static_cast<int>(current * ratio))));
  }
  if (face != widget.font()) widget.setFont(face);
}

}  // namespace forms::qt
