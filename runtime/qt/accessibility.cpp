#include "accessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>

namespace forms::qt {

namespace {

QAccessibleInterface* run_time_interface(const QString& class_name, QObject* object) {
  if (class_name == QLatin1StringView(GroupFrame::staticMetaObject.className())) {
    auto* frame = qobject_cast<GroupFrame*>(object);
    if (frame == nullptr) return nullptr;
    // A grouping, with or without a caption: a panel to the reader, which names it by its
    // caption when the focus enters it and says nothing of one that has none.
    return new QAccessibleWidget(frame, QAccessible::Grouping);
  }
  if (class_name == QLatin1StringView(Announcer::staticMetaObject.className())) {
    auto* announcer = qobject_cast<Announcer*>(object);
    if (announcer == nullptr) return nullptr;
    return new QAccessibleWidget(announcer, QAccessible::Notification);
  }
  return nullptr;
}

}  // namespace

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Sunken);
  if (!caption.isEmpty()) setAccessibleName(caption);
}

Announcer::Announcer(QWidget* window) : QWidget(window) {
  // Nothing to see or click: it only speaks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(0, 0, 0, 0);
  hide();
}

void Announcer::announce(const QString& message) {
  setAccessibleName(message);
  hide();
  show();
}

void install_accessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(run_time_interface);
    return true;
  }();
  (void)installed;
}

}  // namespace forms::qt
