#pragma once
// Texts between the model (UTF-16, line breaks CR LF) and Qt strings. Qt Core only: the window
// host and the web host both convert through here.

#include <QString>

#include "forms/values/values.hpp"

namespace forms::strings {

QString to_qstring(const Text& text);
Text from_qstring(const QString& text);
// Line breaks as a browser page holds them (LF) and as the model does (CR LF). A CR LF that
// comes in stays one break.
QString to_lf_text(const Text& text);
Text from_lf_text(const QString& text);
// What a label draws for a caption: CR and LF as visible signs.
QString visible_caption(const Text& caption);

}  // namespace forms::strings
