#pragma once
// The faces the Qt host draws the tables' fonts with, and the narrowing that keeps a caption
// whole where the face is a little wider than the table allows.

#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace forms {
struct Font;
}  // namespace forms

namespace forms::qt {

QFont font_for(const Font& font);

// How much narrower a face must be for a caption to fit: 1 when it fits as it is.
using Overflow = std::function<double(const QFont& font)>;
// On one line in `width` pixels, with a button's margins.
Overflow one_line(const QString& text, int width);
// Broken into lines in `size`, as a fixed-size label draws it.
Overflow wrapped(const QString& text, Qt::Alignment alignment, QSize size);
// Narrows the widget's face from `font` (QFont stretch, down to 70 %) until the caption fits.
// A widget that lies outside its parent is never seen, so it is left alone.
void fit_caption(QWidget& widget, const Font& font, const Overflow& overflow);

}  // namespace forms::qt
