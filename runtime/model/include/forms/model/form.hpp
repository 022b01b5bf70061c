#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/model/command_button.hpp"  // IWYU pragma: export
#include "forms/model/control.hpp"         // IWYU pragma: export
#include "forms/model/edit.hpp"            // IWYU pragma: export
#include "forms/model/frame.hpp"           // IWYU pragma: export
#include "forms/model/label.hpp"           // IWYU pragma: export
#include "forms/model/text_box.hpp"        // IWYU pragma: export
#include "forms/model/timer.hpp"           // IWYU pragma: export

namespace forms {

// Which way the focus moves through the tab order.
enum class Direction { Forward, Backward };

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

  // The row named name (index: the element of a control array) as kind K; a program binds its
  // controls with these. form.get<K>(name) reaches a kind with no shorthand of its own.
  template <class K>
  K& get(std::string_view name, std::optional<int> index = std::nullopt) const;
  Label& label(std::string_view name, std::optional<int> index = std::nullopt) const;
  TextBox& text_box(std::string_view name) const;
  CommandButton& button(std::string_view name) const;
  Frame& frame(std::string_view name) const;
  Timer& timer(std::string_view name) const;
  ControlArray<Label> labels(std::string_view name) const;
  // The elements of a control array of kind K, by their index.
  template <class K>
  ControlArray<K> array(std::string_view name) const;
  // A control by full name, "txtNumero" or "Label14(3)"; nullptr if none.
  Control* find(std::string_view full_name) const;
  // Every row's object, in table order.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The controls, in tab order.
  const std::vector<Control*>& controls() const { return controls_; }
  const std::vector<Timer*>& timers() const { return timers_; }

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
  void tab(Direction direction);
  // A click into a control, or any other way the user puts the focus on it; whether it took it.
  bool user_focus(Control& control);
  // A click on a control that takes one (a button), Space or Enter on it: it takes the focus,
  // then what the kind does with a press runs (a button's Click); whether it was taken.
  bool user_press(Control& control);
  // The user's edit of a box, by any path: keys, an input method, paste, the PRIMARY selection,
  // a drop, undo or redo, a menu, an assistive tool. The host hands the whole text the widget
  // now shows and how it came; the model fits it to the box's rules (fit_edit), stores it,
  // raising Change once if the text changed, and answers with the text that stands. Wherever
  // the widget differs from that text, the host puts the widget back to it. Refused whole, and
  // the box left as it was, while a message box is open or where the box cannot take input.
  EditResult user_edit(TextBox& box, const Proposal& proposal);
  // What user_edit would leave, with no effect: for a widget that asks before it changes.
  EditResult preview_edit(const TextBox& box, const Proposal& proposal) const;
  // Undo (redo: false) or redo of the box's last step in its history (TextBox::history()),
  // fitted to the box's rules as EditOrigin::Undone: refused whole, with a beep and the step
  // kept, where it no longer fits (a lowered MaxLength, a line break in a one-line box). The
  // host shows the text that stands, the caret where the answer says; with nothing to take
  // back the box stays as it is. Refused while a message box is open.
  EditResult user_undo(TextBox& box, bool redo);
  // The user put the caret, or the selection [from, to), there in the box (positions in the
  // box's text): the typing step under way ends unless the caret stands where the typing left
  // it. A host reports every move it sees; the model decides.
  void user_caret(TextBox& box, std::size_t from, std::size_t to);

 private:
  friend class Control;
  void move_focus(Control* control);
  void report(const RuntimeError& error);
  // Runs a modal box: the form takes no input until it returns.
  void run_modal(const Handler& show);
  // After a control was disabled or hidden: keep the focus on something that can hold it.
  void refresh_focus();

  FormTable table_;
  Host& host_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<Control*> controls_;
  std::vector<Timer*> timers_;
  Handler on_load_;
  Control* focus_ = nullptr;
  bool started_ = false;
  int modal_depth_ = 0;
};

template <class K>
K& Form::get(std::string_view name, std::optional<int> index) const {
  for (const auto& component : components_) {
    if (component->name() != name || component->index() != index) continue;
    if (auto* wanted = dynamic_cast<K*>(component.get())) return *wanted;
  }
  throw std::logic_error("form table has no control " + std::string(name));
}

template <class K>
ControlArray<K> Form::array(std::string_view name) const {
  std::vector<K*> elements;
  for (const auto& component : components_) {
    auto* element = dynamic_cast<K*>(component.get());
    if (element != nullptr && element->name() == name && element->index()) {
      elements.push_back(element);
    }
  }
  if (elements.empty()) throw std::logic_error("form table has no array " + std::string(name));
  return ControlArray<K>(std::move(elements));
}

}  // namespace forms
