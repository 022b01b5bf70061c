#pragma once

#include <QPushButton>

#include "forms/model/host.hpp"
#include "view.hpp"

namespace forms {
class CommandButton;
}  // namespace forms

namespace forms::qt {

// A push button that takes the focus by Tab and by a click; a click is the user's press.
class CommandButtonView final : public View {
 public:
  CommandButtonView(CommandButton& button, QtHost& host, QWidget* parent);
  void changed(Property property) override;
  void place() override;

 private:
  QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
  const CommandButton& button_;
};

}  // namespace forms::qt
