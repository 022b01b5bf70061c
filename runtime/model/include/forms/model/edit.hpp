#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "forms/values/values.hpp"

namespace forms {

// How a user's edit of a text box came about. The box's rules are the same for every origin;
// the origin only decides what happens to an edit that does not fit.
enum class EditOrigin {
  Typed,        // a key, Enter, Backspace, Delete: refused whole, with a beep
  Composed,     // a dead key's or an input method's commit: as typed
  Pasted,       // the clipboard or the PRIMARY selection: cut to fit
  DroppedCopy,  // a drop that copies: cut to fit
  DroppedMove,  // a drop that moves: refused whole, so that the source keeps its text
  Undone,       // undo or redo: refused whole
  Other,        // anything else (a menu, an assistive tool): cut to fit
};

// What a host hands the model for a user's edit: the whole text the widget now proposes, as the
// widget holds it. Any line break (LF, CR, CR LF, U+2028, U+2029) may stand in it.
struct Proposal {
  Text text;
  EditOrigin origin = EditOrigin::Typed;
  // Where the edit ends in `text` (the caret after it), if the host knows: it tells which of
  // several equal characters were the new ones. Without it the model finds the change itself.
  std::optional<std::size_t> caret{};
  // What the edit replaced, [from, to) of the box's text as it stood, if the host knows (a
  // paste over a selection): all that `text` holds between the parts kept on either side came
  // in, also where it begins or ends as the replaced text did. Without it the model takes the
  // longest kept parts. A range the proposal does not bear out is not used.
  struct Range {
    std::size_t from = 0;
    std::size_t to = 0;
  };
  std::optional<Range> replaced{};
};

// The model's answer.
struct EditResult {
  Text text;              // the text that stands; the host shows exactly this
  std::size_t caret = 0;  // where the caret goes in `text`: after what the edit brought in
  bool whole = false;     // the edit stands as proposed (line breaks aside)
  bool changed = false;   // the box's text changed, and Change was raised once
  bool beep = false;      // the user should hear that the edit was refused
};

// The box's rules for a proposed text in place of `current`, with no effect: line breaks become
// CR LF, counting two; in a one-line box only the first line of what came in is kept; MaxLength
// (0: none) refuses what the origin says to refuse and cuts the rest to fit, never inside a
// CR LF or a surrogate pair. What was already there stays as it is.
EditResult fit_edit(const Text& current, const Proposal& proposal, bool multi_line,
                    std::int32_t max_length);

// CR LF for every line break, and where a caret at `caret` in `text` goes in the result.
Text crlf_line_breaks(const Text& text, std::size_t* caret = nullptr);

}  // namespace forms
