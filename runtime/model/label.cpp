/*
 * Works out from where a form's controls stand how labels read and which text boxes they may name.
 * line() gathers and orders the labels level with this one, and said() passes them to
 * read_together, which folds their captions into one string.
 */
#include "forms/model/label.hpp"

#include <algorithm>
#include <utility>

#include "forms/model/form.hpp"

namespace forms {

namespace {

// White space as Qt's QChar::isSpace has it, which the desktop's reader words were taken with:
// a caption's blanks, tabs and line breaks run together.
bool is_blank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u00A0' ||
         c == u'\u1680' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' ||
         c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

}  // namespace

Label::Label(Form& form, const Row& row, Control* container, Text caption, Options options)
    : Captioned(form, row, container, std::move(caption)), options_(options) {}

Place Label::size_for(Place caption) const {
  // Each dimension grows on its own: a 1200 by 300 place and a caption of 1500 by 240 give 1500 by
  // 300. Left and top stay 0.
  Place size{0, 0, place().width, place().height};
  if (!auto_size()) return size;
  size.width = std::max(size.width, caption.width);
  size.height = std::max(size.height, caption.height);
  return size;
}

bool Label::says_something() const {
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
    // Touching edges do not count: for a label spanning 300 to 500, one whose top is 500 is on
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

Text Label::said() const {
  // line() would still return the neighbours of a hidden label, so the test comes first.
  if (!shown() || !says_something()) return {};
  return read_together(line());
}

// Casts wider than TextBox::named_by: whether the label is shown, its container, its distance and
// controls in between go unchecked.
std::vector<const TextBox*> Label::names() const {
  const Place l = window_place();
  std::vector<const TextBox*> out;
  for (const Control* other : form().controls()) {
    const auto* box = dynamic_cast<const TextBox*>(other);
    if (box == nullptr) continue;
    const Place at = box->window_place();
    const bool on_its_line = l.top < at.top + at.height && l.top + l.height > at.top;
    if ((on_its_line && l.left < at.left) ||
        (!on_its_line && l.top < at.top && l.left < at.left + at.width))
      out.push_back(box);
  }
  return out;
}

Text read_together(const std::vector<const Label*>& labels) {
  Text out;
  for (const Label* label : labels) {
    // A blank is owed until a non-blank character follows, so none leads, trails or doubles:
    // "Total: " and "  5" give "Total: 5".
    bool blank = !out.empty();
    for (const char16_t c : label->caption()) {
      if (is_blank(c)) {
        blank = !out.empty();
        continue;
      }
      if (blank) out.push_back(u' ');
      blank = false;
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace forms
