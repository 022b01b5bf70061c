#pragma once

#include "view.hpp"

namespace forms::qt {

// A QLineEdit, or for a multi-line box a plain-text edit that keeps MaxLength on typing and
// paste; every edit the widget reports goes to the model, and the widget shows what stands.
class TextBoxView final : public View {
 public:
  TextBoxView(TextBox& box, QtHost& host, QWidget* parent);
  void changed(Property property) override;

 private:
  void edited(const Text& text);
  // Puts the model's text in the widget.
  void show_text();

  TextBox& box_;
  // While a program's set is mirrored into the widget: what the widget reports is not the user's.
  bool syncing_ = false;
};

}  // namespace forms::qt
