#include "forms/model/edit_history.hpp"

#include <algorithm>
#include <utility>

namespace forms {

namespace {

// What changed from `before` to `after`: the kept parts around it as long as they go, the new
// part ending no earlier than `caret`.
EditHistory::Step difference(const Text& before, const Text& after, std::size_t caret) {
  const std::size_t m = before.size();
  const std::size_t n = after.size();
  caret = std::min(caret, n);
  std::size_t tail = 0;
  while (tail < m && n - tail > caret && before[m - 1 - tail] == after[n - 1 - tail])
    ++tail;
  const std::size_t most = std::min(m, n) - tail;
  const auto left = std::mismatch(before.begin(),
                                  before.begin() + static_cast<std::ptrdiff_t>(most), after.begin())
                        .first;
  const auto head = static_cast<std::size_t>(left - before.begin());
  return {head, before.substr(head, m - tail - head), after.substr(head, n - tail - head)};
}

}  // namespace

void EditHistory::record(const Text& before, const Text& after, std::size_t caret,
                         EditOrigin origin) {
  Step step = difference(before, after, caret);
  for (const Step& undone : redo_)
    units_ -= size_of(undone);
  redo_.clear();
  const bool typing = origin == EditOrigin::Typed || origin == EditOrigin::Composed;
  const bool adds = step.removed.empty() && !step.inserted.empty();
  const bool takes_out = step.inserted.empty() && !step.removed.empty();
  if (typing && !undo_.empty()) {
    Step& last = undo_.back();
    if (typing_ == Typing::Adding && adds && step.at == last.at + last.inserted.size()) {
      units_ += step.inserted.size();
      last.inserted += step.inserted;
      trim();
      return;
    }
    if (typing_ == Typing::TakingOut && takes_out) {
      if (step.at + step.removed.size() == last.at) {  // Backspace
        units_ += step.removed.size();
        last.at = step.at;
        last.removed.insert(0, step.removed);
        trim();
        return;
      }
      if (step.at == last.at) {  // Delete
        units_ += step.removed.size();
        last.removed += step.removed;
        trim();
        return;
      }
    }
  }
  // A key over a selection starts a step that the keys after it join.
  typing_ = !typing ? Typing::None : step.inserted.empty() ? Typing::TakingOut : Typing::Adding;
  units_ += size_of(step);
  undo_.push_back(std::move(step));
  trim();
}

std::size_t EditHistory::typing_end() const {
  const Step& last = undo_.back();
  return typing_ == Typing::Adding ? last.at + last.inserted.size() : last.at;
}

void EditHistory::caret_at(std::size_t from, std::size_t to) {
  if (typing_ == Typing::None || undo_.empty()) return;
  if (from != to || from != typing_end()) typing_ = Typing::None;
}

void EditHistory::clear() {
  undo_.clear();
  redo_.clear();
  units_ = 0;
  typing_ = Typing::None;
}

const EditHistory::Step* EditHistory::next(bool redo) const {
  if (redo) return redo_.empty() ? nullptr : &redo_.back();
  return undo_.empty() ? nullptr : &undo_.back();
}

Text EditHistory::apply(const Step& step, const Text& text, bool redo, std::size_t* caret) {
  const Text& out = redo ? step.removed : step.inserted;
  const Text& in = redo ? step.inserted : step.removed;
  const std::size_t at = std::min(step.at, text.size());
  Text result;
  result.reserve(text.size() - std::min(out.size(), text.size() - at) + in.size());
  result.append(text, 0, at);
  result += in;
  result.append(text, std::min(text.size(), at + out.size()));
  if (caret != nullptr) *caret = at + in.size();
  return result;
}

void EditHistory::taken(bool redo, const Text& before, const Text& after, std::size_t caret) {
  typing_ = Typing::None;
  if (next(redo) == nullptr) return;
  if (redo) {
    units_ -= size_of(redo_.back());
    redo_.pop_back();
  } else {
    units_ -= size_of(undo_.back());
    undo_.pop_back();
  }
  // Taken from the texts themselves, so that the step back is exact whatever the rules made of
  // the one taken.
  Step step = difference(before, after, caret);
  units_ += size_of(step);
  if (redo) {
    undo_.push_back(std::move(step));
  } else {
    std::swap(step.removed, step.inserted);
    redo_.push_back(std::move(step));
  }
  trim();
}

void EditHistory::trim() {
  while (!undo_.empty() && (undo_.size() + redo_.size() > kMaxSteps || units_ > kMaxUnits)) {
    units_ -= size_of(undo_.front());
    undo_.pop_front();
  }
  // What is left to redo is newer than any undo: past the bound it cannot be held at all.
  if (units_ > kMaxUnits || redo_.size() > kMaxSteps) clear();
}

}  // namespace forms
