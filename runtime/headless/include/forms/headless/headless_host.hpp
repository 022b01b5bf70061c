#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/model/form.hpp"
#include "forms/model/program.hpp"

namespace forms::headless {

// A message box as the user saw it: the program's own (error 0) or a run-time error's.
struct MessageBox {
  Text text;
  int error = 0;
};

// A program on the headless host: no widgets, a virtual clock and a simulated user.
class HeadlessHost final : private Host {
 public:
  HeadlessHost(FormTable table, const Binder& bind);
  ~HeadlessHost() override;

  template <Program P>
  static std::unique_ptr<HeadlessHost> open() {
    return std::make_unique<HeadlessHost>(P::form_table(), binder<P>());
  }

  Form& form() { return *form_; }

  // The user. Every action is refused while a message box is open or where a user could not act;
  // each returns whether it was taken.
  // Every edit goes through Form::user_edit, as the Qt host's do.
  // Keys into the focused text box at its end: '\r' or '\n' is Enter (a CR LF line break in a
  // multi-line text box, nothing in a one-line one); whether every key was taken.
  bool type(const Text& keys);
  bool type_into(std::string_view text_box, const Text& keys);
  // A paste into the focused text box at its end, cut to what MaxLength lets in; whether any of it
  // got in.
  bool paste(const Text& text);
  // Select all and delete.
  bool clear();
  // Undo and redo in the focused text box, from the model's history; whether its text changed.
  bool undo();
  bool redo();
  bool click_into(std::string_view control);
  // A click on a button: it takes the focus, then its Click runs.
  bool press(std::string_view button);
  void tab(Direction direction = Direction::Forward);

  // The virtual clock, in milliseconds; ticks fire in time order.
  void advance(std::int64_t ms);
  std::int64_t now() const { return now_; }

  // Runs while a message box is open, before the user closes it.
  void on_message_box(std::function<void(HeadlessHost&, const MessageBox&)> hook) {
    on_message_box_ = std::move(hook);
  }
  const std::vector<MessageBox>& message_boxes() const { return message_boxes_; }
  std::vector<Text> messages() const;  // the program's own
  std::vector<int> errors() const;     // run-time error numbers, in order
  void forget_message_boxes() { message_boxes_.clear(); }

  // What the user sees. Names are full names: "txtNumero", "Label14(3)".
  Text caption(std::string_view label) const;
  Text text(std::string_view text_box) const;
  bool enabled(std::string_view control) const;
  bool visible(std::string_view control) const;  // shown on screen
  std::string focus() const;                     // "" when nothing has it
  std::int32_t interval(std::string_view timer) const;
  bool running(std::string_view timer) const;

 private:
  void changed(const Control& control, Property property) override;
  void focus_changed(const Control* control) override;
  void timer_changed(Timer& timer) override;
  void message_box(const Text& message) override;
  void report_error(const RuntimeError& error) override;
  void open_message_box(MessageBox box);
  Control& control(std::string_view name) const;
  TextBox* focused_text_box() const;
  EditResult edit(TextBox& text_box, Text text, EditOrigin origin);

  std::unique_ptr<Form> form_;
  std::shared_ptr<void> program_;
  std::int64_t now_ = 0;
  std::map<Timer*, std::int64_t> due_;
  std::function<void(HeadlessHost&, const MessageBox&)> on_message_box_;
  std::vector<MessageBox> message_boxes_;
};

}  // namespace forms::headless
