#pragma once
// Texts between the model (UTF-16, line breaks CR LF) and Qt strings. Qt Core only: the window
// host and the web host both convert through here.

#include <QString>
#include <cstddef>

#include "forms/values/values.hpp"

namespace forms::strings {

QString to_qstring(const Text& text);
Text from_qstring(const QString& text);
// The text as a multi-line widget and a browser page hold it: every line break (CR LF, a lone
// CR or LF, U+2028, U+2029) one LF. What they give back goes to the model as it is: its edit
// rules make every break CR LF.
QString to_lf_text(const Text& text);
// A position in the model's text (a CR LF two units) where it stands in to_lf_text(text) (one),
// and back. A position between the CR and the LF of a pair stands before the break.
qsizetype lf_position(const Text& text, std::size_t position);
std::size_t text_position(const Text& text, qsizetype lf_position);
// What a label draws for a caption: CR and LF as visible signs.
QString visible_caption(const Text& caption);

}  // namespace forms::strings
