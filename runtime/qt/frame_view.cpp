#include "frame_view.hpp"

#include "accessibility.hpp"
#include "forms/qt/text.hpp"

namespace forms::qt {

FrameView::FrameView(Frame& frame, QtHost& host, QWidget* parent)
    : View(frame, host, new GroupFrame(to_qstring(frame.caption()), parent)) {}

}  // namespace forms::qt
