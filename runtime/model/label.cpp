/*
 * Sizes a label around its caption and gathers, from the form's controls, the shown labels with
 * real text that overlap it vertically, ordered left to right.
 */
#include "forms/model/label.hpp"

#include <algorithm>
#include <utility>

#include "forms/model/form.hpp"

namespace forms {

Label::Label(Form& form, const Row& row, Control* container, Text caption, Options options)
    : Captioned(form, row, container, std::move(caption)), options_(options) {}

// Auto size only ever enlarges: a label 100 wide stays 100 for a caption of 80 and becomes 120 for
// one of 120.
Place Label::size_for(Place caption) const {
  Place size{0, 0, place().width, place().height};
  if (!auto_size()) return size;
  size.width = std::max(size.width, caption.width);
  size.height = std::max(size.height, caption.height);
  return size;
}

bool Label::says_something() const {
  // An empty caption, or one of dashes and spaces alone, gives false.
  return std::any_of(caption().begin(), caption().end(),
                     [](char16_t c) { return c != u'-' && c != u' '; });
}

std::vector<const Label*> Label::line() const {
  const Place at = window_place();
  std::vector<std::pair<int, const Label*>> found;
  for (const Control* other : form().controls()) {
    const auto* label = dynamic_cast<const Label*>(other);
    if (label == nullptr || !label->shown() || !label->says_something()) continue;
    const Place l = label->window_place();
    // Both comparisons are strict, so a label that starts exactly at this one's bottom edge is on
    // another line.
    if (l.top < at.top + at.height && l.top + l.height > at.top) found.emplace_back(l.left, label);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const Label*> out;
  out.reserve(found.size());
  for (const auto& [left, label] : found)
    out.push_back(label);
  return out;
}

}  // namespace forms
