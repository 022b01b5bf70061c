#pragma once

namespace forms {

// Stands around the construction of the QApplication, so that a window that cannot be opened
// ends the process with one Spanish line on stderr and status 1, in place of Qt's messages and
// abort:
//
//   forms::DisplayCheck check(argc, argv);  // no display named: says so and exits here
//   QApplication app(argc, argv);           // none reachable, or no plugin: exits in here
//   check.opened();                         // Qt's messages from here on go out as before
//
// QT_DEBUG_PLUGINS=1 keeps Qt's own diagnostics, printed before the line.
class DisplayCheck {
 public:
  DisplayCheck(int argc, char** argv);
  ~DisplayCheck();
  DisplayCheck(const DisplayCheck&) = delete;
  DisplayCheck& operator=(const DisplayCheck&) = delete;

  // The application has its platform: pass on what Qt said meanwhile and stop watching.
  void opened();

 private:
  bool watching_ = false;
};

}  // namespace forms
