#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "forms/model/edit.hpp"
#include "forms/model/host.hpp"
#include "forms/values/values.hpp"
#include "web_kinds.hpp"

namespace forms {
class Form;
class TextBox;
class Timer;
}  // namespace forms

namespace forms::timers {
class TimerPump;
}  // namespace forms::timers

namespace forms::web {

// A message from the page that breaks the protocol: the session ends with this reason.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Translates a form for a browser page: every change the model makes becomes a JSON message for
// the page, and every action the page reports is carried to the model as the user's. Every
// action is answered by one update, so that the page knows when what it waits for has happened.
class WebHost final : public QObject, public Host {
 public:
  using Send = std::function<void(const QJsonObject&)>;
  // Runs the event loop until quit() while a message box is open; the session supplies it.
  using Wait = std::function<void(const std::function<bool()>& done)>;

  WebHost(Send send, Wait wait);
  ~WebHost() override;

  // Sends the whole window to the page; call once, after the program is bound and started.
  void build(Form& form, const std::string& program);
  // The page came back after a dropped connection or a reload: sends the last action taken, the
  // whole window as it stands and its open message boxes.
  void resume();
  // One action from the page. Throws ProtocolError for what no page of ours sends.
  void receive(const QJsonObject& message);
  // Sends what changed since the last flush as one update; an answer to an action is sent even
  // when nothing changed.
  void flush(bool answer = false);

  void changed(const Control& control, Property property) override;
  void focus_changed(const Control* control) override;
  void timer_changed(Timer& timer) override;
  void message_box(const Text& message) override;
  void report_error(const RuntimeError& error) override;

 private:
  // The texts that stood in a text box before each of the user's edits, for undo and redo: the
  // browser's own history spans the whole page, and knows nothing of what the model refused.
  struct History {
    std::vector<Text> undo;
    std::vector<Text> redo;
  };

  struct OpenMessageBox {
    int id;
    QString message;
    int error;
  };
  QJsonObject form_message();
  static QJsonObject box_message(const OpenMessageBox& box);
  Control& control_named(const QJsonObject& message, const char* field = "control") const;
  TextBox& text_box_named(const QJsonObject& message, const char* field = "control") const;
  // The user's edit of a text box, through the model: `shown` says whether the page already
  // shows the proposed text (typing the model said it takes as typed) or waits for the answer.
  // `record`: the text it replaces goes into the text box's history (not for an undo itself).
  EditResult edit(TextBox& text_box, const Proposal& proposal, bool shown, bool record = true);
  void undo(TextBox& text_box, bool redo);
  void drop(const QJsonObject& message);
  void show_message_box(const QString& message, int error);
  void queue(QJsonObject op);
  void queue_focus();
  // Whether each control takes the focus now, where that changed.
  void queue_focusable();

  Send send_;
  Wait wait_;
  WebKinds kinds_ = standard_web_kinds();
  Form* form_ = nullptr;
  QJsonArray pending_;
  // What the page shows, by control and op, so that nothing it shows already is sent again.
  // Captions are not kept: a caption set again is said again.
  std::map<std::pair<QString, QString>, QJsonValue> shown_;
  // Labels whose captions were set since the last flush, in order, for the screen reader.
  std::vector<const Control*> said_;
  std::map<const TextBox*, History> histories_;
  // The text box whose edit is under way: its text is answered once the edit has ended.
  const TextBox* editing_ = nullptr;
  // The text box whose history the last typed edit went into: typing goes back in one step.
  const TextBox* typing_ = nullptr;
  int typing_way_ = 0;  // 1: that typing adds, -1: it takes out
  bool focusable_dirty_ = false;
  bool modal_sent_ = false;
  std::unique_ptr<timers::TimerPump> timers_;
  std::vector<OpenMessageBox> message_boxes_;  // innermost last
  std::string program_;
  qint64 ack_ = 0;  // the last action taken
  int next_message_box_ = 1;
  int closed_message_box_ = 0;
};

}  // namespace forms::web
