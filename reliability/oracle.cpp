#include "oracle.hpp"

#include <forms/errors.hpp>
#include <set>
#include <sstream>

namespace reliability {

std::string invariants(forms::testing::Session& s, std::size_t boxes_before) {
  std::ostringstream out;
  const forms::Form& form = s.form();
  // The keyboard is never lost: the focus is on a control that can hold it, and it is nowhere
  // only while no control can take it.
  const forms::Control* focus = form.focus();
  if (focus != nullptr && !focus->can_take_focus()) {
    out << "the focus is on " << focus->full_name() << ", which cannot hold it\n";
  }
  if (focus == nullptr && !form.modal()) {
    for (const forms::Control* control : form.controls()) {
      if (control->can_take_focus()) {
        out << "the focus is nowhere, but " << control->full_name() << " could take it\n";
        break;
      }
    }
  }
  // A box is either the program's own message, with a text, or a run-time error the run time
  // knows, with its number in the text.
  static const std::set<int> known = {forms::kInvalidArgument, forms::kOverflow,
                                      forms::kSubscriptOutOfRange, forms::kTypeMismatch};
  const auto& boxes = s.message_boxes();
  for (std::size_t i = boxes_before; i < boxes.size(); ++i) {
    const auto& box = boxes[i];
    if (box.error == 0 && box.text.empty()) out << "box " << i << ": a message with no text\n";
    if (box.error != 0 && !known.contains(box.error)) {
      out << "box " << i << ": error " << box.error << " is none the run time raises\n";
    }
    if (box.error != 0 &&
        !forms::to_utf8(box.text).starts_with("Error " + std::to_string(box.error) + " ")) {
      out << "box " << i << ": the error's text does not give its number\n";
    }
  }
  return out.str();
}

}  // namespace reliability
