#pragma once
// The line breaks of a text as a multi-line widget and a browser page hold them, and the
// positions between the two counts. No Qt: the Qt host and the web host both reach it.

#include <cstddef>

#include "forms/values/values.hpp"

namespace forms::lines {

// Every line break (CR LF, a lone CR or LF, U+2028, U+2029) one LF. What a widget or a page
// gives back goes to the model as it is: its edit rules make every break CR LF.
Text to_lf_text(const Text& text);
// A position in the model's text (a CR LF two units) where it stands in to_lf_text(text) (one),
// and back. A position between the CR and the LF of a pair stands before the break.
std::size_t lf_position(const Text& text, std::size_t position);
std::size_t text_position(const Text& text, std::size_t lf_position);
// What a label draws for a caption: CR and LF as visible signs.
Text visible_caption(const Text& caption);

}  // namespace forms::lines
