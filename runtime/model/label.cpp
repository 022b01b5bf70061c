#include "forms/model/label.hpp"

#include <algorithm>

#include "forms/model/form.hpp"

namespace forms {

Label::Label(Form& form, const Row& row, Control* container, Text caption, Options options)
    : Captioned(form, row, container, std::move(caption)), options_(options) {}

Place Label::size_for(Place caption) const {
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

}  // namespace forms
