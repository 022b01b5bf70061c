/*
 * Converts texts between the model and Qt, and maps positions between CR LF and single LF. Both
 * directions rest on pair_starts, so text and positions agree on what counts as one break.
 */
#include "forms/strings/strings.hpp"

namespace forms::strings {

QString to_qstring(const Text& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

Text from_qstring(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

namespace {

bool is_break(char16_t c) {
  return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029';
}

// The CR of a CR LF pair: the break's first unit, the one to_lf_text drops.
bool pair_starts(const Text& text, std::size_t i) {
  return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
}

}  // namespace

QString to_lf_text(const Text& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pair_starts(text, i)) continue;
    out += is_break(text[i]) ? QChar(u'\n') : QChar(text[i]);
  }
  return out;
}

qsizetype lf_position(const Text& text, std::size_t position) {
  qsizetype out = 0;
  // In "a\r\nb", position 3 gives 2, and so does to_lf_text's count before the b. Position 2,
  // inside the pair, gives 1.
  for (std::size_t i = 0; i < position && i < text.size(); ++i) {
    if (!pair_starts(text, i)) ++out;
  }
  return out;
}

std::size_t text_position(const Text& text, qsizetype lf_position) {
  std::size_t i = 0;
  for (qsizetype out = 0; i < text.size() && out < lf_position; ++i, ++out) {
    // Steps over the CR, and the loop then steps over the LF: in "a\r\nb", 2 gives 3.
    if (pair_starts(text, i)) ++i;
  }
  return i;
}

QString visible_caption(const Text& caption) {
  QString out = to_qstring(caption);
  out.replace(QChar(u'\r'), QChar(0x240D));
  out.replace(QChar(u'\n'), QChar(0x240A));
  return out;
}

}  // namespace forms::strings
