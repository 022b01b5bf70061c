#pragma once

#include "forms/model/host.hpp"
#include "view.hpp"

namespace forms {
class Frame;
}  // namespace forms

namespace forms::qt {

// A sunken box, read as a grouping; what it holds are its child widgets.
class FrameView final : public View {
 public:
  FrameView(Frame& frame, QtHost& host, QWidget* parent);
  // Its caption is what a screen reader names the grouping by.
  void changed(Property property) override;

 private:
  const Frame& frame_;
};

}  // namespace forms::qt
