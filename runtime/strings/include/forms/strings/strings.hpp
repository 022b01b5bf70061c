#pragma once
// Texts between the model (UTF-16, line breaks CR LF) and Qt strings. Qt Core only: the window
// host converts through here; the rules of line breaks themselves are forms/lines, which the
// web host reaches without Qt.

#include <QString>
#include <cstddef>

#include "forms/values/values.hpp"

namespace forms::strings {

QString to_qstring(const Text& text);
Text from_qstring(const QString& text);
// forms::lines' rules, for a widget.
QString to_lf_text(const Text& text);
qsizetype lf_position(const Text& text, std::size_t position);
std::size_t text_position(const Text& text, qsizetype lf_position);
QString visible_caption(const Text& caption);

}  // namespace forms::strings
