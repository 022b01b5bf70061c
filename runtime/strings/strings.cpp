#include "forms/strings/strings.hpp"

namespace forms::strings {

QString to_qstring(const Text& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

Text from_qstring(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

QString to_lf_text(const Text& text) {
  QString out = to_qstring(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

Text from_lf_text(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return from_qstring(out);
}

QString visible_caption(const Text& caption) {
  QString out = to_qstring(caption);
  out.replace(QChar(u'\r'), QChar(0x240D));
  out.replace(QChar(u'\n'), QChar(0x240A));
  return out;
}

}  // namespace forms::strings
