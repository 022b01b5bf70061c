#include "forms/model/edit.hpp"

#include <algorithm>

namespace forms {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

bool is_break(char16_t c) {
  return c == kCr || c == kLf || c == u'\u2028' || c == u'\u2029';
}

bool is_high_surrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool is_low_surrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// How many code units the line break starting at `i` takes (0: none there). CR LF is one.
std::size_t break_at(const Text& text, std::size_t i) {
  if (!is_break(text[i])) return 0;
  return text[i] == kCr && i + 1 < text.size() && text[i + 1] == kLf ? 2 : 1;
}

// The same for the line break that ends just before `end`.
std::size_t break_before(const Text& text, std::size_t end) {
  if (!is_break(text[end - 1])) return 0;
  return text[end - 1] == kLf && end >= 2 && text[end - 2] == kCr ? 2 : 1;
}

}  // namespace

Text crlf_line_breaks(const Text& text, std::size_t* caret) {
  Text out;
  out.reserve(text.size());
  std::optional<std::size_t> moved;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (caret != nullptr && *caret == i) moved = out.size();
    const char16_t c = text[i];
    if (!is_break(c)) {
      out += c;
      continue;
    }
    out += u"\r\n";
    if (c == kCr && i + 1 < text.size() && text[i + 1] == kLf) {
      ++i;
      if (caret != nullptr && *caret == i) moved = out.size();
    }
  }
  if (caret != nullptr) *caret = moved.value_or(out.size());
  return out;
}

EditResult fit_edit(const Text& current, const Proposal& proposal, bool multi_line,
                    std::int32_t max_length) {
  // Both texts are compared as they stand, a line break of any form matching any other: the
  // proposal is never converted whole, since a long paste may only have room for a few
  // characters, and a line break a program set in another form stays.
  const Text& proposed = proposal.text;
  const std::size_t m = current.size();
  const std::size_t n = proposed.size();
  std::size_t caret = std::min(proposal.caret.value_or(n), n);
  // A caret inside a CR LF stands after it.
  if (caret > 0 && caret < n && proposed[caret - 1] == kCr && proposed[caret] == kLf) ++caret;

  // What the edit replaced: current[head, tail_at) became proposed[from, to). Where the caret is
  // known, the new text ends there. Only whole characters and whole line breaks are matched.
  std::size_t head = 0;
  std::size_t from = 0;
  std::size_t tail_at = m;
  std::size_t to = n;
  const auto grow_suffix = [&](std::size_t low_old, std::size_t low_new) {
    while (tail_at > low_old && to > low_new) {
      const std::size_t a = break_before(current, tail_at);
      const std::size_t b = break_before(proposed, to);
      if ((a == 0) != (b == 0)) break;
      if (a == 0 && current[tail_at - 1] != proposed[to - 1]) break;
      const std::size_t da = std::max<std::size_t>(a, 1);
      const std::size_t db = std::max<std::size_t>(b, 1);
      if (tail_at - da < low_old || to - db < low_new) break;
      tail_at -= da;
      to -= db;
    }
  };
  const auto grow_prefix = [&](std::size_t high_old, std::size_t high_new) {
    while (head < high_old && from < high_new) {
      const std::size_t a = break_at(current, head);
      const std::size_t b = break_at(proposed, from);
      if ((a == 0) != (b == 0)) break;
      if (a == 0 && current[head] != proposed[from]) break;
      const std::size_t da = std::max<std::size_t>(a, 1);
      const std::size_t db = std::max<std::size_t>(b, 1);
      if (head + da > high_old || from + db > high_new) break;
      head += da;
      from += db;
    }
  };
  // The host's range, widened to whole line breaks and characters, where the parts around it
  // stand in the proposal as they stood.
  const auto around = [&](const Proposal::Range& range) {
    std::size_t low = std::min(range.from, m);
    std::size_t high = std::clamp(range.to, low, m);
    if (low > 0 && low < m && current[low - 1] == kCr && current[low] == kLf) --low;
    if (low > 0 && low < m && is_low_surrogate(current[low])) --low;
    if (high > 0 && high < m && current[high - 1] == kCr && current[high] == kLf) ++high;
    if (high > 0 && high < m && is_low_surrogate(current[high])) ++high;
    grow_prefix(low, n);
    grow_suffix(high, from);
    if (head == low && tail_at == high) return true;
    head = from = 0;
    tail_at = m;
    to = n;
    return false;
  };
  if (proposal.replaced && around(*proposal.replaced)) {
    // The kept parts are the host's.
  } else if (proposal.caret) {
    grow_suffix(0, caret);
    grow_prefix(tail_at, to);
  } else {
    grow_prefix(m, n);
    grow_suffix(head, from);
  }

  // What came in, with CR LF for every line break; in a one-line box its first line only.
  // Under a limit no more is built than the room takes.
  const std::size_t kept = head + (m - tail_at);
  const bool limited = max_length > 0;
  const std::size_t room =
      limited ? static_cast<std::size_t>(std::max<std::int64_t>(0, max_length - std::int64_t(kept)))
              : 0;
  Text in;
  std::size_t next = from;
  bool overflow = false;
  bool cut_at_line = false;
  while (next < to) {
    const std::size_t b = break_at(proposed, next);
    if (b > 0 && !multi_line) {
      cut_at_line = true;
      break;
    }
    const std::size_t size = b > 0 ? 2 : 1;
    if (limited && in.size() + size > room) {
      overflow = true;
      break;
    }
    if (b > 0) {
      in += u"\r\n";
      next += b;
      continue;
    }
    // A run of characters up to the next line break, as far as the room goes, at once.
    std::size_t end = next + 1;
    const std::size_t last = limited ? std::min(to, next + (room - in.size())) : to;
    while (end < last && !is_break(proposed[end]))
      ++end;
    in.append(proposed, next, end - next);
    next = end;
  }

  EditResult result;
  // Taking out is always allowed, also from a text past a limit that was lowered.
  if (overflow) {
    switch (proposal.origin) {
      case EditOrigin::Typed:
      case EditOrigin::Composed:
      case EditOrigin::DroppedMove:
      case EditOrigin::Undone:
        result.text = current;
        result.caret = head;
        result.beep = true;
        return result;
      case EditOrigin::Pasted:
      case EditOrigin::DroppedCopy:
      case EditOrigin::Other:
        // Cut where the room ends, never inside a line break (it was not taken whole) nor
        // between the halves of a surrogate pair.
        if (!in.empty() && is_high_surrogate(in.back()) && is_low_surrogate(proposed[next])) {
          in.pop_back();
        }
        result.beep = in.empty();
        break;
    }
  }
  result.whole = !overflow && !cut_at_line;
  result.text.reserve(kept + in.size());
  result.text.append(current, 0, head);
  result.text += in;
  result.text.append(current, tail_at);
  result.caret = head + in.size();
  return result;
}

}  // namespace forms
