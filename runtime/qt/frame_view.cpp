#include "frame_view.hpp"

#include "accessibility.hpp"
#include "forms/qt/text.hpp"

namespace forms::qt {

FrameView::FrameView(Frame& frame, QtHost& host, QWidget* parent)
    : View(frame, host, new GroupFrame(to_qstring(frame.caption()), parent)), frame_(frame) {}

void FrameView::changed(Property property) {
  if (property != Property::Caption) return View::changed(property);
  if (widget() != nullptr) widget()->setAccessibleName(to_qstring(frame_.caption()));
}

}  // namespace forms::qt
