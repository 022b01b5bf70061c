#pragma once

#include <QLabel>

#include "forms/model/host.hpp"
#include "view.hpp"

namespace forms {
class Label;
}  // namespace forms

namespace forms::qt {

// Plain text, never rich text. A fixed-size label breaks its caption into lines and narrows
// its face to keep it whole; an AutoSize one grows instead.
class LabelView final : public View {
 public:
  LabelView(Label& label, QtHost& host, QWidget* parent);
  void changed(Property property) override;
  void place() override;

 private:
  QLabel* label() const { return static_cast<QLabel*>(widget()); }
  const Label& label_;
};

}  // namespace forms::qt
