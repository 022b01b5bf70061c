#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "view.hpp"

namespace forms::qt {

// Which view draws each kind of control: one registration a kind, in standard_views().
class Views {
 public:
  template <class Kind, class KindView>
  void add() {
    makers_[typeid(Kind)] = [](Control& control, QtHost& host, QWidget* parent) {
      return std::make_unique<KindView>(static_cast<Kind&>(control), host, parent);
    };
  }
  // The view for the control's kind, its widget made inside parent; a kind with none is a
  // mistake in the build, not in the program.
  std::unique_ptr<View> make(Control& control, QtHost& host, QWidget* parent) const;

 private:
  using Make = std::function<std::unique_ptr<View>(Control&, QtHost&, QWidget*)>;
  std::unordered_map<std::type_index, Make> makers_;
};

// Every kind the Qt host draws.
Views standard_views();

}  // namespace forms::qt
