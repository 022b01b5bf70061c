#include "forms/web/web_kinds.hpp"

#include <cstdint>
#include <optional>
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

// White space as Qt's QChar::isSpace has it, which the desktop's reader words were taken with.
bool is_blank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u00A0' ||
         c == u'\u1680' || (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' ||
         c == u'\u202F' || c == u'\u205F' || c == u'\u3000';
}

// Blanks at both ends dropped and each run inside one space, as a reader takes a caption in.
Text simplified(const Text& text) {
  Text out;
  bool blank = false;
  for (const char16_t c : text) {
    if (is_blank(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += u' ';
    blank = false;
    out += c;
  }
  return out;
}

void describe_frame(const Frame& frame, Json& out) {
  out["caption"] = text_json(frame.caption());
}

void frame_changed(const Frame& frame, Property property, Json& ops) {
  if (property == Property::Caption)
    ops.push_back(op("caption", frame, text_json(frame.caption())));
}

// What a screen reader hears when the label's caption is set: its whole line, as a sighted
// reader takes it in (a row of a table, a count with its name); nothing while it says nothing.
std::string label_said(const Label& label) {
  if (!label.shown() || !label.says_something()) return {};
  Text words;
  for (const Label* on_line : label.line()) {
    if (!words.empty()) words += u' ';
    words += simplified(on_line->caption());
  }
  return to_utf8(words);
}

void describe_label(const Label& label, Json& out) {
  // CR and LF drawn as their signs, as the desktop draws them.
  out["caption"] = text_json(lines::visible_caption(label.caption()));
  out["align"] = static_cast<int>(label.alignment());
  out["autosize"] = label.auto_size();
}

void label_changed(const Label& label, Property property, Json& ops) {
  if (property == Property::Caption)
    ops.push_back(op("caption", label, text_json(lines::visible_caption(label.caption()))));
}

void describe_text_box(const TextBox& text_box, Json& out) {
  out["text"] = text_json(lines::to_lf_text(text_box.text()));
  out["multiline"] = text_box.multi_line();
  out["maxlength"] = static_cast<int>(text_box.max_length());
  out["ahead"] = ahead_op(text_box)["value"];
  out["reacts"] = text_box.handles_change();
  // Named for a screen reader by the label the model says, as on the desktop.
  out["label"] = name_or_null(text_box.named_by());
}

void text_box_changed(const TextBox& text_box, Property property, Json& ops) {
  if (property == Property::Text) {
    ops.push_back(text_op(text_box));
  } else if (property == Property::MaxLength) {
    ops.push_back(op("maxlength", text_box, static_cast<int>(text_box.max_length())));
  } else {
    return;
  }
  ops.push_back(ahead_op(text_box));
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

Json ahead_op(const TextBox& text_box) {
  // -1: as much as the user types.
  const std::optional<std::size_t> room = text_box.sure_insert();
  return op("ahead", text_box, room ? static_cast<std::int64_t>(*room) : std::int64_t{-1});
}

const WebKind& WebKinds::of(const Control& control) const {
  const auto it = kinds_.find(typeid(control));
  if (it == kinds_.end()) throw std::logic_error("no web kind for " + control.full_name());
  return it->second;
}

WebKinds standard_web_kinds() {
  WebKinds kinds;
  kinds.add<Frame>("frame", describe_frame, frame_changed);
  kinds.add<Label>("label", describe_label, label_changed, label_said);
  kinds.add<TextBox>("textbox", describe_text_box, text_box_changed);
  kinds.add<CommandButton>("button", describe_button, button_changed);
  return kinds;
}

}  // namespace forms::web
