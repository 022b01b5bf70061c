#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "forms/model/edit.hpp"
#include "forms/values/values.hpp"

namespace forms {

// The user's undo history of one text box: each step is what an edit took out and brought in at
// one place, so that a step holds only what changed, never the whole text.
//
// Typing (keys and an input method's commits) goes back in one step while it goes one way: each
// insert starting where the last one ended, or each deletion next to the last. A caret or
// selection moved elsewhere, a paste, a drop, an undo or the focus leaving the box ends the step
// under way. A new edit clears what could be redone.
//
// Bounded: at most kMaxSteps steps and kMaxUnits UTF-16 units held, undo and redo together; the
// oldest steps go first, and a step larger than the whole bound empties the history, since an
// older step would no longer apply to the text.
class EditHistory {
 public:
  static constexpr std::size_t kMaxSteps = 100;
  // 2 Mi units, 4 MB of text: a 1 MB paste over a 1 MB text still goes back in one step.
  static constexpr std::size_t kMaxUnits = std::size_t{1} << 21;

  // At `at`, `removed` gave way to `inserted`.
  struct Step {
    std::size_t at = 0;
    Text removed;
    Text inserted;
  };

  // The user's edit of the box from `before` to `after`, what came in ending at `caret` in
  // `after` (it tells which of several equal characters were the new ones).
  void record(const Text& before, const Text& after, std::size_t caret, EditOrigin origin);
  // The caret, or the selection [from, to), stands there now: the typing step ends unless the
  // caret stands where the typing left it.
  void caret_at(std::size_t from, std::size_t to);
  // Whatever comes next starts a step of its own.
  void end_step() { typing_ = Typing::None; }
  void clear();

  // The step an undo (redo: false) or a redo would take, if any.
  const Step* next(bool redo) const;
  // `text` as that step leaves it, and where the caret goes: after what it brings back.
  static Text apply(const Step& step, const Text& text, bool redo, std::size_t* caret);
  // The step was taken, turning `before` into `after` (what came back ending at `caret`): it
  // moves to the other side.
  void taken(bool redo, const Text& before, const Text& after, std::size_t caret);

  std::size_t steps(bool redo) const { return redo ? redo_.size() : undo_.size(); }
  // The UTF-16 units held, undo and redo together.
  std::size_t units() const { return units_; }

 private:
  enum class Typing { None, Adding, TakingOut };
  static std::size_t size_of(const Step& step) {
    return step.removed.size() + step.inserted.size();
  }
  // Where the caret stands after the typing step under way.
  std::size_t typing_end() const;
  void trim();

  std::deque<Step> undo_;  // oldest first
  std::vector<Step> redo_;
  std::size_t units_ = 0;
  Typing typing_ = Typing::None;
};

}  // namespace forms
