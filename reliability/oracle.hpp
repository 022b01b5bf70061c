#pragma once

// What the random runs and the hostile table hold a program to after every step.
//
// - invariants(): what must hold on the screen of any window, whatever the program does.
// - Model: the program as the test understands it, written from what the program must do (its
//   handlers' effects, values worked out by the test itself, see expected.hpp), run on a window
//   of its own on the run time. So the run time's rules (focus, Tab, what an edit may put into a
//   box, the clock, message boxes) are called, not copied, and only the program differs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "action.hpp"
#include "forms/model/control.hpp"

namespace reliability {

// What breaks the rules that hold for every window, or "". `message_boxes_before`: how many message
// boxes the host had shown before the step, so that only the step's own are looked at.
std::string invariants(HeadlessHost& s, std::size_t message_boxes_before);

// What any undo history must give, however it groups the steps: an undo or a redo brings back a
// text the box held before and none past its MaxLength, and a redo right after an undo (an undo
// right after a redo) gives back the text that stood before it.
class UndoWatch {
 public:
  // Before each action: what the boxes hold.
  void before(HeadlessHost& s);
  // After it: what an undo or a redo broke, or "".
  std::string after(HeadlessHost& s, const Action& action, bool taken);

 private:
  struct Taken {
    std::string box;
    Action::Kind kind;
    Text before;
  };
  std::map<std::string, std::unordered_set<std::size_t>> held_;  // each box's texts, hashed
  std::string box_;                                              // the focus before the action
  Text text_;                                                    // its text then
  std::optional<Taken> last_;  // the action before, where it was an undo or a redo taken
};

// Under a program's own message box the clock may run on: this many ms for the k-th box
// (counted from 0 on the host), the same for the model and for the host.
using UnderMessageBox = std::function<std::int64_t(std::size_t)>;

class Model {
 public:
  explicit Model(forms::FormTable table);
  virtual ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Opens the model's window: its Load runs, the focus is given.
  void start();
  // The action on the model's window; whether it was taken.
  bool apply(const Action& action);
  // What differs between the host and the model, or "".
  std::string compare(HeadlessHost& s) const;
  // Run-time errors that the program allows at this action.
  virtual std::set<int> allowed_errors(const Action& action) const = 0;

  void set_under_message_box(UnderMessageBox under_message_box) {
    under_message_box_ = std::move(under_message_box);
  }

 protected:
  // The program's events. A timer's tick names the timer.
  virtual void load() {}
  virtual void click(const std::string& /*button*/) {}
  virtual void change(const std::string& /*box*/) {}
  virtual void tick(const std::string& /*timer*/) {}
  // The program's own invariants, read off the host's screen.
  virtual std::string check(const HeadlessHost& s) const = 0;

  // What the program does through the run time, on the model's window.
  Text text(const std::string& box) const;
  Text caption(const std::string& label) const;
  void set_caption(const std::string& label, Text caption);
  void set_text(const std::string& box, Text text);
  void set_max_length(const std::string& box, std::int32_t max_length);
  void set_enabled(const std::string& control, bool enabled);
  void set_shown(const std::string& control, bool shown);
  void set_focus(const std::string& control);
  void message_box(const Text& message);
  // The form's one timer; with more than one, name it.
  void set_interval(std::int32_t interval, const std::string& timer = {});
  void set_timer_enabled(bool enabled, const std::string& timer = {});

 private:
  forms::Label& label(const std::string& name) const;
  forms::Timer& timer(const std::string& name) const;
  void bind(forms::Form& form);

  forms::FormTable table_;
  std::unique_ptr<HeadlessHost> window_;
  forms::Form* form_ = nullptr;  // the window's, from its Load on
  UnderMessageBox under_message_box_;
};

using ModelFactory = std::function<std::unique_ptr<Model>()>;

}  // namespace reliability
