#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <utility>

#include "forms/model/host.hpp"
#include "forms/values/values.hpp"

namespace forms {
class Control;
class TextBox;
}  // namespace forms

namespace forms::web {

// The protocol's messages, as the page and the host speak them.
using Json = nlohmann::json;

// A text of the model as the page takes it: UTF-8.
Json text_json(const Text& text);
// A control as the page names it: its full name, or null for none.
Json name_or_null(const Control* control);

// How one kind of control goes to the page: the name of the page's view for it, what that view
// needs of a control beyond what every control has (place, font, Visible, Enabled, whether it
// takes the focus or a press), and the page's changes for a property that is the kind's own.
// It draws nothing; the page's view of the same name does.
struct WebKind {
  std::string name;
  std::function<void(const Control&, Json&)> describe;
  // Appends {op, control, value} entries for the page; a property the kind does not have adds
  // nothing.
  std::function<void(const Control&, Property, Json&)> changed;
};

// Which web kind each control kind is: one registration a kind.
class WebKinds {
 public:
  template <class K>
  void add(std::string name, void (*describe)(const K&, Json&),
           void (*changed)(const K&, Property, Json&)) {
    kinds_[typeid(K)] = {std::move(name),
                         [describe](const Control& control, Json& out) {
                           describe(static_cast<const K&>(control), out);
                         },
                         [changed](const Control& control, Property property, Json& ops) {
                           changed(static_cast<const K&>(control), property, ops);
                         }};
  }
  // Throws std::logic_error for a kind with no web kind.
  const WebKind& of(const Control& control) const;

 private:
  std::map<std::type_index, WebKind> kinds_;
};

WebKinds standard_web_kinds();

// A text box's page op for its text. Shared by the kind and the host, which answers the page's
// edits.
Json text_op(const TextBox& text_box);

}  // namespace forms::web
