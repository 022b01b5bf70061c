#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "forms/model/control.hpp"
#include "forms/model/edit_history.hpp"

namespace forms {

class Label;

// Takes the focus and the user's typing; a change of its text raises Change.
class TextBox final : public Control {
 public:
  struct Options {
    // MultiLine: false. True: takes line breaks, held as CR LF.
    bool multi_line = false;
    // MaxLength: 0, no limit.
    std::int32_t max_length = 0;
  };
  TextBox(Form& form, const Row& row, Control* container, Text text, Options options);
  bool takes_focus() const override { return true; }
  // Text: as the table gives it.
  const Text& text() const { return text_; }
  // Raises Change inside the set when the text really changes. The program's set starts the
  // user's undo history afresh.
  void set_text(Text text);
  std::int32_t max_length() const { return max_length_; }
  // 0 is no limit; below 0 raises error 5 and keeps the limit in force.
  void set_max_length(std::int32_t max_length);
  bool multi_line() const { return multi_line_; }
  void on_change(Handler handler) { on_change_ = std::move(handler); }
  // Whether an edit runs the program: Change has a handler.
  bool handles_change() const { return static_cast<bool>(on_change_); }

  // The labels that name it to a screen reader, as the row reads: those shown that say
  // something on its own line before it; where none does, the nearest line above with one, so
  // far as it stands over the box (a caption with the number beside it). Empty if none.
  std::vector<const Label*> named_by() const;
  // Their captions read together (read_together): the name a reader gives it, which follows
  // the captions as the program sets them.
  Text accessible_name() const;

  // What the user's undo and redo would take back (Form::user_undo).
  const EditHistory& history() const { return history_; }

 private:
  friend class Form;
  // The user's edit or undo stands, Change and all, with the history as the form left it.
  void store(Text text);

  Text text_;
  std::int32_t max_length_;
  bool multi_line_;
  Handler on_change_;
  EditHistory history_;
};

// The row of a text box: name, container, first text, place, font, options.
inline Row text_box(Name name, std::string container, Text text, Place place, Font font = {},
                    TextBox::Options options = {}) {
  return kind_row<TextBox>(std::move(name), std::move(container), place, std::move(font),
                           std::move(text), options);
}

}  // namespace forms
