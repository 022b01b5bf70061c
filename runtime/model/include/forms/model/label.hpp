#pragma once

#include <string>
#include <utility>
#include <vector>

#include "forms/model/control.hpp"

namespace forms {

class TextBox;

// A caption the program writes and the user only reads.
class Label final : public Captioned {
 public:
  struct Options {
    // Alignment: Left.
    Alignment alignment = Alignment::Left;
    // AutoSize: false. True: grows to its caption, never below the table's size.
    bool auto_size = false;
  };
  Label(Form& form, const Row& row, Control* container, Text caption, Options options);
  Alignment alignment() const { return options_.alignment; }
  bool auto_size() const { return options_.auto_size; }
  // Its size, in twips, for a caption the host measured at `caption` (width, height): the
  // table's size, grown to the caption when AutoSize is on.
  Place size_for(Place caption) const;
  // Whether it reads as words: dashed leaders and blanks say nothing to a listener.
  bool says_something() const;
  // What a sighted reader takes in with it: the shown labels that say something on its line of
  // the window, itself among them, left to right.
  std::vector<const Label*> line() const;
  // What a listener hears when its caption is set: its line read together (read_together);
  // nothing while it is hidden or says nothing.
  Text said() const;
  // The text boxes whose name (TextBox::accessible_name) it may be part of, by where it stands:
  // on a box's line before it, or above it, over it. A host renames them when its caption is set.
  std::vector<const TextBox*> names() const;

 private:
  Options options_;
};

// Captions as one sentence: each with its blanks and line breaks run together, one blank
// between them ("INGRESE UN TEXTO NO MAYOR DE: 24 caracteres").
Text read_together(const std::vector<const Label*>& labels);

// The row of a label: name, container, caption, place, font, options.
inline Row label(Name name, std::string container, Text caption, Place place, Font font = {},
                 Label::Options options = {}) {
  return kind_row<Label>(std::move(name), std::move(container), place, std::move(font),
                         std::move(caption), options);
}

}  // namespace forms
