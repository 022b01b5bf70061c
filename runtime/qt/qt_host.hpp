#pragma once

#include <QObject>
#include <QTranslator>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "forms/model/announcements.hpp"
#include "forms/model/host.hpp"
#include "forms/values/values.hpp"
#include "views.hpp"

class QMessageBox;

namespace forms {
class Form;
}  // namespace forms

namespace forms::timers {
class TimerPump;
}  // namespace forms::timers

namespace forms::qt {

class Announcer;

// Draws a form with Qt widgets, one view a control, and carries the keyboard focus, the ticks
// and the message boxes between Qt and the form.
class QtHost final : public QObject, public Host {
  Q_OBJECT

 public:
  QtHost();
  ~QtHost() override;

  // Builds the window for the form; call once, after the program is bound.
  void build(Form& form);
  Form& form() const { return *form_; }
  QWidget* window() const { return window_.get(); }
  QWidget* widget(const Control& control) const;
  Control* control(const QWidget* widget) const;

  // Runs something that reaches the form (a user's action, a tick, the start). The texts it
  // sets in boxes are mirrored when it ends, after the focus it moves: a box emptied and then
  // focused must take the focus before it reports its text changing, or a screen reader that
  // hears of the caret first ignores the focus.
  void deliver(const std::function<void()>& action);

  void changed(const Control& control, Property property) override;
  void focus_changed(const Control* control) override;
  void timer_changed(Timer& timer) override;
  void message_box(const Text& message) override;
  void report_error(const RuntimeError& error) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run_box(QMessageBox& box);
  void give_back_activation();
  enum class TimerEvent { Start, Tick };
  void trace(const Timer& timer, TimerEvent event);
  void sync_texts();
  // Tells a screen reader the lines of the labels the event changed.
  void announce();

  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  Form* form_ = nullptr;
  QTranslator spanish_;
  const Views kinds_ = standard_views();
  std::unique_ptr<QWidget> window_;
  std::map<const Control*, std::unique_ptr<View>> views_;
  std::map<const QWidget*, Control*> controls_;
  timers::TimerPump* timers_ = nullptr;  // a child of the window
  int delivering_ = 0;
  std::vector<const Control*> unsynced_;  // boxes whose text is set but not yet mirrored
  Announcements heard_;
  Announcer* announcer_ = nullptr;  // a child of the window
  // FORMS_TRACE_TICKS names a file that gets a line per timer start and per tick delivered.
  std::unique_ptr<std::FILE, CloseFile> trace_;
};

}  // namespace forms::qt
