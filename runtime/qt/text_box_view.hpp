#pragma once

#include "forms/model/host.hpp"
#include "view.hpp"

namespace forms {
class TextBox;
}  // namespace forms

namespace forms::qt {

class TextBoxWidget;

// A QLineEdit for a one-line box, a plain-text edit for a multi-line one. The widget hands
// every change the user makes, by whatever path (keys, an input method, a paste, the PRIMARY
// selection, a drop, undo or redo, a menu, an assistive tool), to Form::user_edit with how it
// came, and shows the text that stands.
class TextBoxView final : public View {
 public:
  TextBoxView(TextBox& box, QtHost& host, QWidget* parent);
  ~TextBoxView() override;
  void changed(Property property) override;
  // A screen reader names the box by the label the model says stands before it.
  void join_others() override;

 private:
  TextBoxWidget& text_box_widget() const;
};

}  // namespace forms::qt
