#pragma once

#include "view.hpp"

namespace forms::qt {

// A sunken box, read as a grouping; what it holds are its child widgets.
class FrameView final : public View {
 public:
  FrameView(Frame& frame, QtHost& host, QWidget* parent);
};

}  // namespace forms::qt
