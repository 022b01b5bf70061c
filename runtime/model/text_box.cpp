#include "forms/text_box.hpp"

#include <algorithm>
#include <limits>

#include "forms/form.hpp"

namespace forms {

TextBox::TextBox(Form& form, const Row& row, Control* container, Text text, Options options)
    : Control(form, row, container),
      text_(std::move(text)),
      max_length_(options.max_length),
      multi_line_(options.multi_line) {}

void TextBox::set_text(Text text) {
  if (text_ == text) return;
  text_ = std::move(text);
  form().host().changed(*this, Property::Text);
  if (on_change_) on_change_();
}

void TextBox::set_max_length(std::int32_t max_length) {
  if (max_length < 0) raise_error(kInvalidArgument);
  if (max_length_ == max_length) return;
  max_length_ = max_length;
  form().host().changed(*this, Property::MaxLength);
}

std::int64_t TextBox::room(std::int64_t replaced) const {
  if (max_length_ == 0) return -1;
  const auto kept = static_cast<std::int64_t>(text_.size()) - replaced;
  return std::max<std::int64_t>(0, max_length_ - kept);
}

Text TextBox::fit_paste(const Text& clipboard, std::int64_t replaced) const {
  Text out;
  for (std::size_t i = 0; i < clipboard.size(); ++i) {
    const char16_t c = clipboard[i];
    if (c != u'\r' && c != u'\n') {
      out += c;
      continue;
    }
    if (!multi_line()) break;
    out += u"\r\n";
    if (c == u'\r' && i + 1 < clipboard.size() && clipboard[i + 1] == u'\n') ++i;
  }
  const std::int64_t left = room(replaced);
  if (left >= 0 && left < static_cast<std::int64_t>(out.size())) {
    out.resize(static_cast<std::size_t>(left));
    if (!out.empty() && out.back() == u'\r') out.pop_back();
  }
  return out;
}

const Label* TextBox::named_by() const {
  // A label may reach a little into the box's top edge and still stand above it.
  constexpr int kOverlap = 30;
  // Every label on the box's own line comes before any above it.
  constexpr std::int64_t kAbove = std::int64_t{1} << 32;
  const Place at = window_place();
  const Label* best = nullptr;
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (const Control* other : form().controls()) {
    const auto* label = dynamic_cast<const Label*>(other);
    if (label == nullptr || !label->says_something()) continue;
    const Place l = label->window_place();
    const bool same_line = l.top < at.top + at.height && l.top + l.height > at.top;
    std::int64_t distance = best_distance;
    if (same_line && l.left < at.left) {
      distance = at.left - (l.left + l.width);
    } else if (l.top + l.height <= at.top + kOverlap && l.left < at.left + at.width) {
      distance = kAbove + at.top - (l.top + l.height);
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = label;
    }
  }
  return best;
}

}  // namespace forms
