/*
 * Shows a model frame as a GroupFrame, whose caption is not painted but serves as its accessible
 * name, set at construction and renewed on each caption change.
 */
#include "frame_view.hpp"

#include "accessibility.hpp"
#include "forms/model/form.hpp"
#include "forms/strings/strings.hpp"

namespace forms::qt {

FrameView::FrameView(Frame& frame, QtHost& host, QWidget* parent)
    : View(frame, host, new GroupFrame(strings::to_qstring(frame.caption()), parent)),
      frame_(frame) {}

void FrameView::changed(Property property) {
  if (property != Property::Caption) return View::changed(property);
  if (widget() != nullptr) widget()->setAccessibleName(strings::to_qstring(frame_.caption()));
}

}  // namespace forms::qt
