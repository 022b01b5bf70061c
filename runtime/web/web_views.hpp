#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <map>
#include <typeindex>

#include "forms/model/form.hpp"

namespace forms::web {

// How the page draws one kind of control: the name of the page's view for it, and what that
// view needs of a control beyond what every control has (place, font, Visible, Enabled).
struct WebView {
  QString kind;
  std::function<void(const Control&, QJsonObject&)> describe;
};

// Which web view draws each kind: one registration a kind.
class WebViews {
 public:
  template <class K>
  void add(QString kind, void (*describe)(const K&, QJsonObject&)) {
    views_[typeid(K)] = {std::move(kind), [describe](const Control& control, QJsonObject& out) {
                           describe(static_cast<const K&>(control), out);
                         }};
  }
  // Throws std::logic_error for a kind with no web view.
  const WebView& of(const Control& control) const;

 private:
  std::map<std::type_index, WebView> views_;
};

WebViews standard_web_views();

}  // namespace forms::web
