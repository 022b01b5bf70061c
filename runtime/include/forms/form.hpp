#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/edit.hpp"
#include "forms/host.hpp"
#include "forms/table.hpp"
#include "forms/values.hpp"

namespace forms {

class Form;
using Handler = std::function<void()>;

class Control {
 public:
  Control(Form& form, const Row& row, Control* container);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const Row& row() const { return row_; }
  Kind kind() const { return row_.kind; }
  const std::string& name() const { return row_.name.base; }
  int index() const { return row_.name.index; }
  // "Label14(3)" for an array element, else the name.
  std::string full_name() const;
  Control* container() const { return container_; }

  bool visible() const { return visible_; }
  void set_visible(bool visible);
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Visible itself and inside visible frames.
  bool shown() const;
  bool can_take_focus() const;
  bool has_focus() const;
  // Error 5 when the control cannot take the focus.
  void set_focus();

 protected:
  Form& form() const { return form_; }

 private:
  Form& form_;
  const Row& row_;
  Control* container_;
  bool visible_ = true;
  bool enabled_ = true;
};

class Label : public Control {
 public:
  Label(Form& form, const Row& row, Control* container);
  const Text& caption() const { return caption_; }
  void set_caption(Text caption);

 private:
  Text caption_;
};

class Frame : public Control {
 public:
  using Control::Control;
  const Text& caption() const { return row().caption; }
};

class TextBox : public Control {
 public:
  TextBox(Form& form, const Row& row, Control* container);
  const Text& text() const { return text_; }
  // Raises Change inside the set when the text really changes.
  void set_text(Text text);
  std::int32_t max_length() const { return max_length_; }
  // 0 is no limit; below 0 raises error 5 and keeps the limit in force.
  void set_max_length(std::int32_t max_length);
  bool multi_line() const { return row().other.multi_line; }
  void on_change(Handler handler) { on_change_ = std::move(handler); }

  // How many more characters the limit lets in, after replacing `replaced` of them; -1: no limit.
  std::int64_t room(std::int64_t replaced = 0) const;
  // Clipboard text as this box takes it in place of `replaced` characters: line breaks as CR LF
  // in a multi-line box, the first line in a one-line box, cut to the room left, a line break
  // whole or not at all.
  Text fit_paste(const Text& clipboard, std::int64_t replaced = 0) const;

 private:
  Text text_;
  std::int32_t max_length_;
  Handler on_change_;
};

class CommandButton : public Control {
 public:
  using Control::Control;
  const Text& caption() const { return row().caption; }
  // Setting Value true raises Click inside the set, on a hidden or disabled button too.
  void set_value(bool value);
  void on_click(Handler handler) { on_click_ = std::move(handler); }

 private:
  Handler on_click_;
};

class Timer : public Control {
 public:
  using Control::Control;
  std::int32_t interval() const { return interval_; }
  // Setting the value it already has changes nothing, so the cadence holds.
  void set_interval(std::int32_t interval);
  bool timer_enabled() const { return timer_enabled_; }
  void set_timer_enabled(bool enabled);
  bool running() const { return timer_enabled_ && interval_ > 0; }
  void on_timer(Handler handler) { on_timer_ = std::move(handler); }
  void tick();

 private:
  std::int32_t interval_ = 0;
  bool timer_enabled_ = true;
  Handler on_timer_;
};

// Elements of a control array, reached through Item(index).
template <class C>
class ControlArray {
 public:
  explicit ControlArray(std::vector<C*> elements) : elements_(std::move(elements)) {}
  // Error 9 for an index with no element.
  C& Item(Int16 index) const {
    for (C* element : elements_) {
      if (element->index() == index.value()) return *element;
    }
    raise_error(kSubscriptOutOfRange);
  }

 private:
  std::vector<C*> elements_;
};

// The window and its controls, built from a form table.
class Form {
 public:
  Form(FormTable table, Host& host);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const FormTable& table() const { return table_; }
  const Text& caption() const { return table_.caption; }
  Host& host() const { return host_; }

  Label& label(std::string_view name, int index = -1) const;
  TextBox& text_box(std::string_view name) const;
  CommandButton& button(std::string_view name) const;
  Frame& frame(std::string_view name) const;
  Timer& timer(std::string_view name) const;
  ControlArray<Label> labels(std::string_view name) const;
  // By full name, "txtNumero" or "Label14(3)"; nullptr if none.
  Control* find(std::string_view full_name) const;
  // In tab order.
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

  void on_load(Handler handler) { on_load_ = std::move(handler); }
  // Raises Load, then gives the focus to the first control that can take it.
  void start();

  // Runs one event from the event loop. A run-time error abandons it with every event nested
  // inside it and is reported; the program goes on.
  void deliver(const Handler& event);
  // One tick of a timer, dropped unless the timer is running; an error in it also stops it.
  void deliver_tick(Timer& timer);

  // The program's own message: one OK button, no title of its own; modal.
  void message_box(const Text& message);
  bool modal() const { return modal_depth_ > 0; }

  Control* focus() const { return focus_; }

  // What the user does. Each host turns its own events into these calls and nothing else, so
  // every path keeps the same rules; each refuses while a message box is open.
  //
  // Tab (forward) or Shift+Tab: the next control in tab order that can take the focus.
  void tab(bool forward);
  // A click into a control, or any other way the user puts the focus on it; whether it took it.
  bool user_focus(Control& control);
  // A click on a button, Space or Enter on it: it takes the focus, then its Click runs.
  bool user_press(CommandButton& button);
  // The user's edit of a box, by any path: keys, an input method, paste, the PRIMARY selection,
  // a drop, undo or redo, a menu, an assistive tool. The host hands the whole text the widget
  // now shows and how it came; the model fits it to the box's rules (fit_edit), stores it,
  // raising Change once if the text changed, and answers with the text that stands. Wherever
  // the widget differs from that text, the host puts the widget back to it. Refused whole, and
  // the box left as it was, while a message box is open or where the box cannot take input.
  EditResult user_edit(TextBox& box, const Proposal& proposal);

 private:
  friend class Control;
  template <class C>
  C& get(std::string_view name, int index, Kind kind) const;
  void move_focus(Control* control);
  void report(const RuntimeError& error);
  // Runs a modal box: the form takes no input until it returns.
  void run_modal(const Handler& box);
  // After a control was disabled or hidden: keep the focus on something that can hold it.
  void refresh_focus();

  FormTable table_;
  Host& host_;
  std::vector<std::unique_ptr<Control>> controls_;
  Handler on_load_;
  Control* focus_ = nullptr;
  bool started_ = false;
  int modal_depth_ = 0;
};

}  // namespace forms
