#include "web_kinds.hpp"

#include <QJsonValue>
#include <QStringList>
#include <stdexcept>

#include "forms/model/form.hpp"
#include "forms/strings/strings.hpp"

namespace forms::web {

QJsonValue name_or_null(const Control* control) {
  if (control == nullptr) return QJsonValue::Null;
  return QString::fromStdString(control->full_name());
}

namespace {

QJsonObject op(const char* what, const Control& control, QJsonValue value) {
  return {{"op", what},
          {"control", QString::fromStdString(control.full_name())},
          {"value", std::move(value)}};
}

void describe_frame(const Frame& frame, QJsonObject& out) {
  out.insert("caption", strings::to_qstring(frame.caption()));
}

void frame_changed(const Frame& frame, Property property, QJsonArray& ops) {
  if (property == Property::Caption)
    ops.append(op("caption", frame, strings::to_qstring(frame.caption())));
}

// What a screen reader hears when the label's caption is set: its whole line, as a sighted
// reader takes it in (a row of a table, a count with its name); nothing while it says nothing.
QString label_said(const Label& label) {
  if (!label.shown() || !label.says_something()) return {};
  QStringList words;
  for (const Label* on_line : label.line())
    words.append(strings::to_qstring(on_line->caption()).simplified());
  return words.join(QLatin1Char(' '));
}

void describe_label(const Label& label, QJsonObject& out) {
  // CR and LF drawn as their signs, as the desktop draws them.
  out.insert("caption", strings::visible_caption(label.caption()));
  out.insert("align", static_cast<int>(label.alignment()));
  out.insert("autosize", label.auto_size());
}

void label_changed(const Label& label, Property property, QJsonArray& ops) {
  if (property == Property::Caption)
    ops.append(op("caption", label, strings::visible_caption(label.caption())));
}

void describe_text_box(const TextBox& text_box, QJsonObject& out) {
  out.insert("text", strings::to_lf_text(text_box.text()));
  out.insert("multiline", text_box.multi_line());
  out.insert("maxlength", static_cast<int>(text_box.max_length()));
  out.insert("ahead", ahead_op(text_box).value("value"));
  out.insert("reacts", text_box.handles_change());
  // Named for a screen reader by the label the model says, as on the desktop.
  out.insert("label", name_or_null(text_box.named_by()));
}

void text_box_changed(const TextBox& text_box, Property property, QJsonArray& ops) {
  if (property == Property::Text) {
    ops.append(text_op(text_box));
  } else if (property == Property::MaxLength) {
    ops.append(op("maxlength", text_box, static_cast<int>(text_box.max_length())));
  } else {
    return;
  }
  ops.append(ahead_op(text_box));
}

void describe_button(const CommandButton& button, QJsonObject& out) {
  out.insert("caption", strings::to_qstring(button.caption()));
}

void button_changed(const CommandButton& button, Property property, QJsonArray& ops) {
  if (property == Property::Caption)
    ops.append(op("caption", button, strings::to_qstring(button.caption())));
}

}  // namespace

QJsonObject text_op(const TextBox& text_box) {
  return op("text", text_box, strings::to_lf_text(text_box.text()));
}

QJsonObject ahead_op(const TextBox& text_box) {
  // -1: as much as the user types.
  const std::optional<std::size_t> room = text_box.sure_insert();
  return op("ahead", text_box, room ? static_cast<qint64>(*room) : qint64{-1});
}

const WebKind& WebKinds::of(const Control& control) const {
  const auto it = kinds_.find(typeid(control));
  if (it == kinds_.end()) throw std::logic_error("no web kind for " + control.full_name());
  return it->second;
}

WebKinds standard_web_kinds() {
  WebKinds kinds;
  kinds.add<Frame>(QStringLiteral("frame"), describe_frame, frame_changed);
  kinds.add<Label>(QStringLiteral("label"), describe_label, label_changed, label_said);
  kinds.add<TextBox>(QStringLiteral("textbox"), describe_text_box, text_box_changed);
  kinds.add<CommandButton>(QStringLiteral("button"), describe_button, button_changed);
  return kinds;
}

}  // namespace forms::web
