#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "forms/form.hpp"
#include "forms/program.hpp"

class QMessageBox;
class QTimer;

namespace forms::qt {

QString to_qstring(const Text& text);
Text from_qstring(const QString& text);
// Line breaks as a Qt text widget holds them (LF) and as the model does (CR LF).
QString to_widget_text(const Text& text);
Text from_widget_text(const QString& text);
// What a label draws for a caption: CR and LF as visible signs.
QString visible_caption(const Text& caption);
QFont font_for(const Font& font);

// Draws a form with Qt widgets and carries the user's actions and the ticks to it.
class QtHost final : public QObject, public Host {
  Q_OBJECT

 public:
  QtHost();
  ~QtHost() override;

  // Builds the window for the form; call once, after the program is bound.
  void build(Form& form);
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
  QWidget* make_widget(Control& control, QWidget* parent);
  void place(const Control& control);
  void fit_caption(const Control& control);
  void name_boxes();
  void run_box(QMessageBox& box);
  void give_back_activation();
  void user_edited(TextBox& box, const Text& text);
  void pressed(CommandButton& button);
  enum class TimerEvent { Start, Tick };
  void trace(const Timer& timer, TimerEvent event);
  void sync_text(const Control& control);
  void sync_texts();

  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  Form* form_ = nullptr;
  QTranslator spanish_;
  std::unique_ptr<QWidget> window_;
  std::map<const Control*, QPointer<QWidget>> widgets_;
  std::map<const QWidget*, Control*> controls_;
  std::map<const Timer*, QTimer*> timers_;
  bool syncing_ = false;  // a program's set being mirrored into a widget
  int delivering_ = 0;
  std::vector<const Control*> unsynced_;  // boxes whose text is set but not yet mirrored
  // FORMS_TRACE_TICKS names a file that gets a line per timer start and per tick delivered.
  std::unique_ptr<std::FILE, CloseFile> trace_;
};

// A program in a real window: the host, the form built from the table, and the program bound to
// it, started (Load raised, the focus given). What run_program opens, and what Qt tests drive.
class Window {
 public:
  Window(FormTable table, const Binder& bind);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  QtHost& host() { return host_; }
  Form& form() { return *form_; }
  QWidget* window() const { return host_.window(); }
  // By the control's full name, "txtNumero" or "Label14(3)".
  QWidget* widget(std::string_view full_name) const;
  void show();

 private:
  // Destroyed in reverse: the program, then the form, then the widgets and timers.
  QtHost host_;
  std::unique_ptr<Form> form_;
  std::shared_ptr<void> program_;
};

}  // namespace forms::qt
