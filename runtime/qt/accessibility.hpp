#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

namespace forms::qt {

// A frame of the form: drawn as its border, read by assistive tools as a grouping of the
// controls it holds, named by its caption where it has one. Qt reads a plain QFrame as a
// "frame", a window's role, and a screen reader then takes it for the controls' window.
class GroupFrame final : public QFrame {
  Q_OBJECT

 public:
  GroupFrame(const QString& caption, QWidget* parent);
};

// Tells a screen reader what it would not hear otherwise, results written away from the focus:
// a notification of the window, named by the message and shown anew with each one. A reader
// speaks a notification when it is shown, wherever the focus is.
class Announcer final : public QWidget {
  Q_OBJECT

 public:
  explicit Announcer(QWidget* window);
  void announce(const QString& message);
};

// Registers how the run time's own widgets are read over the accessibility bus; once a process.
void install_accessibility();

}  // namespace forms::qt
