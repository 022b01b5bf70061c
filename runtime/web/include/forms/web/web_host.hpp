#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "forms/model/announcements.hpp"
#include "forms/model/edit.hpp"
#include "forms/model/host.hpp"
#include "forms/values/values.hpp"
#include "forms/web/web_kinds.hpp"

namespace forms {
class Form;
class TextBox;
class Timer;
}  // namespace forms

namespace forms::web {

// A message from the page that breaks the protocol: the page's program ends with this reason.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Translates a form for a browser page: every change the model makes becomes a JSON message for
// the page, and every action the page reports is carried to the model as the user's. Every
// action is answered by one update, so that the page knows when what it waits for has happened.
// No Qt: it runs in the page too. Its clock is its owner's: each call says the time, in ms, and
// the host says when it wants advance() next (Wake).
class WebHost final : public Host {
 public:
  using Send = std::function<void(const Json&)>;
  // Takes the page's messages (and the clock's advance) until done() holds, while a message box
  // is open.
  using Wait = std::function<void(const std::function<bool()>& done)>;
  // The clock time at which the next tick is due, or nullopt with no timer running; told each
  // time it changes.
  using Wake = std::function<void(std::optional<std::int64_t> at)>;
  struct Owner {
    Send send;
    Wait wait;
    Wake wake;
  };

  // At most this many ticks of one timer between two of the user's actions: more than any
  // 16-bit counter of a program counts, so a page left in the background for a day catches up
  // in bounded work. Past it the timer waits for the user on its grid.
  static constexpr std::int64_t kMaxTicksUnattended = 65536;

  explicit WebHost(Owner owner);
  ~WebHost() override;

  // Sends the whole window to the page and starts the timers the form runs, on the grid of now;
  // call once, after the program is bound and started.
  void build(Form& form, const std::string& program, std::int64_t now);
  // The whole window as it stands and its open message boxes, innermost last.
  void show_all();
  // One action from the page at the clock's now. Throws ProtocolError for what no page of ours
  // sends.
  void receive(const Json& message, std::int64_t now);
  // The clock came to now: every tick due by then, in time order, each on the grid of its
  // timer's start (start + k * Interval), and then one update.
  void advance(std::int64_t now);
  std::optional<std::int64_t> next_tick() const;
  // Sends what changed since the last flush as one update; an answer to an action is sent even
  // when nothing changed.
  void flush(bool answer = false);

  void changed(const Control& control, Property property) override;
  void focus_changed(const Control* control) override;
  void timer_changed(Timer& timer) override;
  void message_box(const Text& message) override;
  void report_error(const RuntimeError& error) override;

 private:
  struct OpenMessageBox {
    int id;
    std::string message;
    int error;
  };

  struct Schedule {
    Timer* timer;
    std::optional<std::int64_t> due;  // none: not running
    std::int64_t unattended = 0;      // ticks since the user's last action
  };

  Json form_message();
  static Json box_message(const OpenMessageBox& box);
  Control& control_named(const Json& message, const char* field = "control") const;
  TextBox& text_box_named(const Json& message, const char* field = "control") const;
  void take(const Json& message);
  // The user's edit of a text box, through the model: `shown` says whether the page already
  // shows the proposed text (typing the model said it takes as typed) or waits for the answer.
  EditResult edit(TextBox& text_box, const Proposal& proposal, bool shown);
  // Undo or redo from the model's history of the text box.
  void undo(TextBox& text_box, bool redo);
  // An edit or an undo of the text box (action), once the model has it focused, answered.
  EditResult in_box(TextBox& text_box, const std::function<EditResult()>& action);
  // What the page must show of the text box after the model's answer.
  void answer(const TextBox& text_box, const EditResult& result);
  void drop(const Json& message);
  void show_message_box(std::string message, int error);
  void queue(Json op);
  void queue_focus();
  // Whether each control takes the focus now, where that changed.
  void queue_focusable();
  // The user acted at now_: every timer may tick unattended afresh, a held one from the first
  // point of its grid after now.
  void attended();
  void tell_wake();

  Owner owner_;
  WebKinds kinds_ = standard_web_kinds();
  Form* form_ = nullptr;
  Json pending_ = Json::array();
  // What the page shows, by control and op, so that nothing it shows already is sent again.
  // Captions are not kept: a caption set again is said again.
  std::map<std::pair<std::string, std::string>, Json> shown_;
  // The lines a screen reader is told at the next flush.
  Announcements heard_;
  // The text box whose edit is under way: its text is answered once the edit has ended.
  const TextBox* editing_ = nullptr;
  bool focusable_dirty_ = false;
  bool modal_sent_ = false;
  std::vector<Schedule> schedules_;
  // The owner's clock as last told (never going back), and the time the model lives at: a
  // tick's due time while it runs, so that a timer it starts is on the grid the desktop's would
  // be on however late the page let it run.
  std::int64_t clock_ = 0;
  std::int64_t now_ = 0;
  std::optional<std::int64_t> wake_told_;
  bool wake_ever_told_ = false;
  std::vector<OpenMessageBox> message_boxes_;  // innermost last
  std::string program_;
  int next_message_box_ = 1;
  int closed_message_box_ = 0;
};

}  // namespace forms::web
