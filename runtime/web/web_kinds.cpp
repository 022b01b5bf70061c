/*
 * Turns form controls into the JSON the web page works from, with one pair of functions for each
 * kind of control. A describe function fills in the kind's own fields in an object the caller
 * supplies, and a changed function appends ops to the caller's array when one property changes.
 * Both read the control's current state and keep none of their own, so a changed function must run
 * after the new value is set. The table built at the end ties each pair to its C++ type, and a
 * lookup there picks the pair for a control.
 */
#include "forms/web/web_kinds.hpp"

#include <stdexcept>

#include "forms/lines/lines.hpp"
#include "forms/model/form.hpp"

namespace forms::web {

Json text_json(const Text& text) {
  return to_utf8(text);
}

Json name_or_null(const Control* control) {
  if (control == nullptr) return nullptr;
  return control->full_name();
}

namespace {

Json op(const char* what, const Control& control, Json value) {
  return {{"op", what}, {"control", control.full_name()}, {"value", std::move(value)}};
}

void describe_frame(const Frame& frame, Json& out) {
  out["caption"] = text_json(frame.caption());
}

void frame_changed(const Frame& frame, Property property, Json& ops) {
  if (property == Property::Caption)
    ops.push_back(op("caption", frame, text_json(frame.caption())));
}

void describe_label(const Label& label, Json& out) {
  // CR and LF drawn as their signs, as the desktop draws them.
  out["caption"] = text_json(lines::visible_caption(label.caption()));
  // Goes out as the enumerator's number, so renumbering the alignments changes what the page
  // receives.
  out["align"] = static_cast<int>(label.alignment());
  out["autosize"] = label.auto_size();
}

void label_changed(const Label& label, Property property, Json& ops) {
  if (property != Property::Caption) return;
  ops.push_back(op("caption", label, text_json(lines::visible_caption(label.caption()))));
  // A box is named by the sentence its row reads, this caption perhaps among its words; the
  // host sends a name only when it changed.
  for (const TextBox* box : label.names())
    ops.push_back(op("named", *box, text_json(box->accessible_name())));
}

void describe_text_box(const TextBox& text_box, Json& out) {
  // Same conversion as in text_op, so the first description and later changes give the page the
  // same form of text.
  out["text"] = text_json(lines::to_lf_text(text_box.text()));
  out["multiline"] = text_box.multi_line();
  out["maxlength"] = static_cast<int>(text_box.max_length());
  // Named for a screen reader by the sentence its row reads, as on the desktop.
  out["named"] = text_json(text_box.accessible_name());
}

void text_box_changed(const TextBox& text_box, Property property, Json& ops) {
  if (property == Property::Text) {
    ops.push_back(text_op(text_box));
  } else if (property == Property::MaxLength) {
    ops.push_back(op("maxlength", text_box, static_cast<int>(text_box.max_length())));
  }
}

void describe_button(const CommandButton& button, Json& out) {
  out["caption"] = text_json(button.caption());
}

void button_changed(const CommandButton& button, Property property, Json& ops) {
  if (property == Property::Caption)
    ops.push_back(op("caption", button, text_json(button.caption())));
}

}  // namespace

Json text_op(const TextBox& text_box) {
  return op("text", text_box, text_json(lines::to_lf_text(text_box.text())));
}

const WebKind& WebKinds::of(const Control& control) const {
  // typeid of a reference gives the object's own class and the match is exact: a class derived
  // from Label would not be found under Label. That exactness is what makes the static_cast inside
  // add valid.
  const auto it = kinds_.find(typeid(control));
  if (it == kinds_.end()) throw std::logic_error("no web kind for " + control.full_name());
  return it->second;
}

WebKinds standard_web_kinds() {
  WebKinds kinds;
  // Adding a type a second time replaces its earlier entry.
  kinds.add<Frame>("frame", describe_frame, frame_changed);
  kinds.add<Label>("label", describe_label, label_changed);
  kinds.add<TextBox>("textbox", describe_text_box, text_box_changed);
  kinds.add<CommandButton>("button", describe_button, button_changed);
  return kinds;
}

}  // namespace forms::web
