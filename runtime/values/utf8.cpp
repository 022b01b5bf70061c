// UTF-8 <-> UTF-16 as the Unicode Standard gives it (chapter 3, D92 and "U+FFFD Substitution of
// Maximal Subparts"): what ICU's u_strFromUTF8WithSub and u_strToUTF8WithSub do with U+FFFD,
// without ICU, which the WebAssembly build does not have.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "forms/values/values.hpp"

namespace forms {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

Text from_utf8(std::string_view utf8) {
  Text text;
  text.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      text += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    // How many bytes follow the lead, and the range the first of them must lie in (Table 3-7).
    std::size_t trail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      text += kReplacement;
      ++i;
      continue;
    }
    // A maximal subpart that is cut short gives one U+FFFD; the byte that breaks it starts anew.
    std::size_t j = i + 1;
    bool whole = true;
    for (std::size_t k = 0; k < trail; ++k, ++j) {
      if (j >= utf8.size()) {
        whole = false;
        break;
      }
      const auto byte = static_cast<unsigned char>(utf8[j]);
      const bool fits = k == 0 ? (byte >= low && byte <= high) : is_continuation(byte);
      if (!fits) {
        whole = false;
        break;
      }
      c = (c << 6) | (byte & 0x3F);
    }
    i = j;
    if (!whole) {
      text += kReplacement;
    } else if (c < 0x10000) {
      text += static_cast<char16_t>(c);
    } else {
      text += static_cast<char16_t>(0xD7C0 + (c >> 10));
      text += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
  }
  return text;
}

std::string to_utf8(const Text& text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      append_utf8(utf8, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(utf8, kReplacement);  // a lone surrogate
    } else {
      append_utf8(utf8, unit);
    }
  }
  return utf8;
}

}  // namespace forms
