/*
 * Turns model texts into Qt strings and back unit for unit, leaving the rules of line breaks and
 * captions to forms::lines and casting its answers to Qt's types.
 */
#include "forms/strings/strings.hpp"

#include "forms/lines/lines.hpp"

namespace forms::strings {

QString to_qstring(const Text& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

Text from_qstring(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

QString to_lf_text(const Text& text) {
  return to_qstring(lines::to_lf_text(text));
}

qsizetype lf_position(const Text& text, std::size_t position) {
  return static_cast<qsizetype>(lines::lf_position(text, position));
}

std::size_t text_position(const Text& text, qsizetype lf_position) {
  // A negative position counts as 0; cast to unsigned as it stands, -1 would become a huge index.
  return lines::text_position(text, lf_position < 0 ? 0 : static_cast<std::size_t>(lf_position));
}

QString visible_caption(const Text& caption) {
  return to_qstring(lines::visible_caption(caption));
}

}  // namespace forms::strings
