/*
 * Holds a text box's text and length limit, reports their changes to the host, and derives the
 * box's spoken name from the labels around it. Program sets pass through set_text into store,
 * which updates the text, then the host, then the Change handler. The name is worked out from
 * window positions on each call, so it needs no refreshing here.
 */
#include "forms/model/text_box.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "forms/model/form.hpp"

namespace forms {

TextBox::TextBox(Form& form, const Row& row, Control* container, Text text, Options options)
    : Control(form, row, container),
      text_(std::move(text)),
      max_length_(options.max_length),
      multi_line_(options.multi_line) {}

void TextBox::set_text(Text text) {
  // Tested before the history is cleared: setting the text it already has leaves the user's undo
  // intact.
  if (text_ == text) return;
  history_.clear();
  store(std::move(text));
}

void TextBox::store(Text text) {
  if (text_ == text) return;
  text_ = std::move(text);
  form().host().changed(*this, Property::Text);
  // Runs last, with text and view already updated. A handler may set the text again, which nests
  // another store; the equality test ends that once the text settles.
  if (on_change_) on_change_();
}

void TextBox::set_max_length(std::int32_t max_length) {
  if (max_length < 0) raise_error(kInvalidArgument);
  if (max_length_ == max_length) return;
  max_length_ = max_length;
  form().host().changed(*this, Property::MaxLength);
}

namespace {

// Whether a control other than a label stands on the box's line between the two labels.
bool stands_between(const std::vector<Control*>& controls, const TextBox& box, const Label& left,
                    const Label& right) {
  const Place at = box.window_place();
  const Place l = left.window_place();
  const Place r = right.window_place();
  for (const Control* other : controls) {
    if (other == &box || dynamic_cast<const Label*>(other) != nullptr || !other->shown()) continue;
    const Place o = other->window_place();
    // Only a control wholly inside the gap counts: with labels ending at 600 and starting at 1500,
    // one from 600 to 1500 separates them, one from 590 does not.
    if (o.top < at.top + at.height && o.top + o.height > at.top && o.left >= l.left + l.width &&
        o.left + o.width <= r.left)
      return true;
  }
  return false;
}

}  // namespace

std::vector<const Label*> TextBox::named_by() const {
  // A label may reach a little into the box's top edge and still stand above it.
  constexpr int kOverlap = 30;
  const Place at = window_place();
  const auto on_its_line = [&at](const Place& l) {
    return l.top < at.top + at.height && l.top + l.height > at.top;
  };
  std::vector<const Label*> before;
  const Label* above = nullptr;
  int above_bottom = 0;
  for (const Control* other : form().controls()) {
    const auto* label = dynamic_cast<const Label*>(other);
    if (label == nullptr || !label->shown() || !label->says_something()) continue;
    const Place l = label->window_place();
    if (on_its_line(l)) {
      if (l.left < at.left) before.push_back(label);
    } else if (l.top + l.height <= at.top + kOverlap && l.left < at.left + at.width &&
               (above == nullptr || l.top + l.height > above_bottom)) {
      // The lowest bottom edge wins, and on a tie the label met first stays.
      above = label;
      above_bottom = l.top + l.height;
    }
  }
  if (!before.empty()) {
    // From the nearest leftwards, those of its container, up to a control that stands between.
    std::stable_sort(before.begin(), before.end(), [](const Label* a, const Label* b) {
      return a->window_place().left > b->window_place().left;
    });
    std::vector<const Label*> named{before.front()};
    for (auto it = before.begin() + 1; it != before.end(); ++it) {
      const Label* next = *it;
      // Stops at the first break, so labels beyond it are not taken either: in a row of label,
      // box, label, box, the second box is named by the second label alone.
      if (next->container() != named.back()->container() ||
          stands_between(form().controls(), *this, *next, *named.back()))
        break;
      named.push_back(next);
    }
    // Collected from the box outwards; turned round to read left to right.
    std::reverse(named.begin(), named.end());
    return named;
  }
  if (above == nullptr) return {};
  // Of the line above, what stands over the box; the nearest label alone where nothing does.
  std::vector<const Label*> over;
  for (const Label* label : above->line()) {
    const Place l = label->window_place();
    // Both edges must overlap: over a box from 1000 to 2000, a label ending at 1000 is out and one
    // starting at 1900 is in.
    if (l.left < at.left + at.width && l.left + l.width > at.left) over.push_back(label);
  }
  if (over.empty()) over.push_back(above);
  return over;
}

Text TextBox::accessible_name() const {
  return read_together(named_by());
}

}  // namespace forms
