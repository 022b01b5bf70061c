#pragma once
// Texts between the model (UTF-16, line breaks CR LF) and Qt.

#include <QString>

#include "forms/values.hpp"

namespace forms::qt {

QString to_qstring(const Text& text);
Text from_qstring(const QString& text);
// Line breaks as a Qt text widget holds them (LF) and as the model does (CR LF).
QString to_widget_text(const Text& text);
Text from_widget_text(const QString& text);
// What a label draws for a caption: CR and LF as visible signs.
QString visible_caption(const Text& caption);

}  // namespace forms::qt
