#include "forms/model/text_box.hpp"

#include <limits>
#include <utility>

#include "forms/model/form.hpp"

namespace forms {

TextBox::TextBox(Form& form, const Row& row, Control* container, Text text, Options options)
    : Control(form, row, container),
      text_(std::move(text)),
      max_length_(options.max_length),
      multi_line_(options.multi_line) {}

void TextBox::set_text(Text text) {
  if (text_ == text) return;
  history_.clear();
  store(std::move(text));
}

void TextBox::store(Text text) {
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

std::optional<std::size_t> TextBox::sure_insert() const {
  if (handles_change()) return 0;
  if (max_length_ <= 0) return std::nullopt;
  const auto limit = static_cast<std::size_t>(max_length_);
  return limit > text_.size() ? limit - text_.size() : 0;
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
