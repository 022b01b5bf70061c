/*
 * Rewrites line breaks for display and maps positions between the two forms, with one shared test
 * for a CR LF pair so that text and positions agree.
 */
#include "forms/lines/lines.hpp"

namespace forms::lines {

namespace {

bool is_break(char16_t c) {
  return c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029';
}

// The CR of a CR LF pair: the break's first unit, the one to_lf_text drops.
bool pair_starts(const Text& text, std::size_t i) {
  return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
}

}  // namespace

Text to_lf_text(const Text& text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (pair_starts(text, i)) continue;
    out += is_break(text[i]) ? u'\n' : text[i];
  }
  return out;
}

std::size_t lf_position(const Text& text, std::size_t position) {
  std::size_t out = 0;
  // In u"a\r\nb" position 3 gives 2; position 2, inside the pair, gives 1 as position 1 does.
  for (std::size_t i = 0; i < position && i < text.size(); ++i) {
    if (!pair_starts(text, i)) ++out;
  }
  return out;
}

std::size_t text_position(const Text& text, std::size_t lf_position) {
  std::size_t i = 0;
  // A pair is stepped over whole, so 2 gives 3 in the same text; a position past the end gives the
  // size.
  for (std::size_t out = 0; i < text.size() && out < lf_position; ++i, ++out) {
    if (pair_starts(text, i)) ++i;
  }
  return i;
}

Text visible_caption(const Text& caption) {
  Text out = caption;
  // Each sign replaces one unit, so the length holds.
  for (char16_t& c : out) {
    if (c == u'\r') c = u'\u240D';
    if (c == u'\n') c = u'\u240A';
  }
  return out;
}

}  // namespace forms::lines
