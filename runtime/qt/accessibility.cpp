#include "accessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>

namespace forms::qt {

namespace {

QAccessibleInterface* frame_interface(const QString& class_name, QObject* object) {
  if (class_name != QLatin1StringView(GroupFrame::staticMetaObject.className())) return nullptr;
  auto* frame = qobject_cast<GroupFrame*>(object);
  if (frame == nullptr) return nullptr;
  // A grouping, with or without a caption: a panel to the reader, which names it by its caption
  // when the focus enters it and says nothing of one that has none.
  return new QAccessibleWidget(frame, QAccessible::Grouping);
}

}  // namespace

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Sunken);
  if (!caption.isEmpty()) setAccessibleName(caption);
}

void install_accessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(frame_interface);
    return true;
  }();
  (void)installed;
}

}  // namespace forms::qt
