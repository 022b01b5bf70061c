/*
 * Turns a control into what the page needs to draw it: a view name and the JSON fields peculiar to
 * its kind. standard_web_views fills a table keyed by C++ type with one describe function for each
 * of four kinds. of() finds a control's entry by its run-time type, and that entry's describe adds
 * its fields to the object it is given.
 */
#include "web_views.hpp"

#include <QJsonValue>
#include <stdexcept>

#include "forms/strings/strings.hpp"

namespace forms::web {

namespace {

QJsonValue name_or_null(const Control* control) {
  if (control == nullptr) return QJsonValue::Null;
  return QString::fromStdString(control->full_name());
}

void describe_frame(const Frame& frame, QJsonObject& out) {
  out.insert("caption", strings::to_qstring(frame.caption()));
}

void describe_label(const Label& label, QJsonObject& out) {
  out.insert("caption", strings::to_qstring(label.caption()));
  // The page receives the enumerator's number, so a change to Alignment's values reaches the page.
  out.insert("align", static_cast<int>(label.alignment()));
  out.insert("autosize", label.auto_size());
}

void describe_text_box(const TextBox& box, QJsonObject& out) {
  out.insert("text", strings::to_lf_text(box.text()));
  out.insert("multiline", box.multi_line());
  out.insert("maxlength", static_cast<int>(box.max_length()));
  // Named for a screen reader by the label the model says, as on the desktop.
  out.insert("label", name_or_null(box.named_by()));
}

void describe_button(const CommandButton& button, QJsonObject& out) {
  out.insert("caption", strings::to_qstring(button.caption()));
}

}  // namespace

const WebView& WebViews::of(const Control& control) const {
  // typeid gives the exact run-time class: one derived from Label would not be found under Label.
  // The static_cast in add relies on that match.
  const auto it = views_.find(typeid(control));
  if (it == views_.end()) throw std::logic_error("no web view for " + control.full_name());
  return it->second;
}

WebViews standard_web_views() {
  WebViews views;
  views.add<Frame>(QStringLiteral("frame"), describe_frame);
  views.add<Label>(QStringLiteral("label"), describe_label);
  views.add<TextBox>(QStringLiteral("textbox"), describe_text_box);
  views.add<CommandButton>(QStringLiteral("button"), describe_button);
  return views;
}

}  // namespace forms::web
