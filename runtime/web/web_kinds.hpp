#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <map>
#include <typeindex>
#include <utility>

#include "forms/model/host.hpp"

namespace forms {
class Control;
class TextBox;
}  // namespace forms

namespace forms::web {

// A control as the page names it: its full name, or null for none.
QJsonValue name_or_null(const Control* control);

// How one kind of control goes to the page: the name of the page's view for it, what that view
// needs of a control beyond what every control has (place, font, Visible, Enabled, whether it
// takes the focus or a press), and the page's changes for a property that is the kind's own.
// It draws nothing; the page's view of the same name does.
struct WebKind {
  QString name;
  std::function<void(const Control&, QJsonObject&)> describe;
  // Appends {op, control, value} entries for the page; a property the kind does not have adds
  // nothing.
  std::function<void(const Control&, Property, QJsonArray&)> changed;
  // What a screen reader is told once its caption has been set (empty: nothing), read when the
  // handler that set it has ended.
  std::function<QString(const Control&)> said;
};

// Which web kind each control kind is: one registration a kind.
class WebKinds {
 public:
  template <class K>
  void add(QString name, void (*describe)(const K&, QJsonObject&),
           void (*changed)(const K&, Property, QJsonArray&), QString (*said)(const K&) = nullptr) {
    kinds_[typeid(K)] = {std::move(name),
                         [describe](const Control& control, QJsonObject& out) {
                           describe(static_cast<const K&>(control), out);
                         },
                         [changed](const Control& control, Property property, QJsonArray& ops) {
                           changed(static_cast<const K&>(control), property, ops);
                         },
                         [said](const Control& control) {
                           return said != nullptr ? said(static_cast<const K&>(control))
                                                  : QString();
                         }};
  }
  // Throws std::logic_error for a kind with no web kind.
  const WebKind& of(const Control& control) const;

 private:
  std::map<std::type_index, WebKind> kinds_;
};

WebKinds standard_web_kinds();

// A text box's page op for its text, and for how much the page may type into it before the
// model answers. Shared by the kind and the host, which answers the page's edits.
QJsonObject text_op(const TextBox& text_box);
QJsonObject ahead_op(const TextBox& text_box);

}  // namespace forms::web
