#include "forms/edit.hpp"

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

// The position in `text` that stands where `target` stands in crlf_line_breaks(text).
std::size_t position_before_crlf(const Text& text, std::size_t target) {
  std::size_t out = 0;
  std::size_t i = 0;
  while (i < text.size() && out < target) {
    if (!is_break(text[i])) {
      ++i;
      ++out;
      continue;
    }
    i += text[i] == kCr && i + 1 < text.size() && text[i + 1] == kLf ? 2 : 1;
    out += 2;
  }
  return i;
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
  std::size_t caret = proposal.caret.value_or(proposal.text.size());
  const Text proposed = crlf_line_breaks(proposal.text, &caret);
  // The old text compared in the same form; a line break a program set in another form stays.
  const Text old = crlf_line_breaks(current);
  const std::size_t m = old.size();
  const std::size_t n = proposed.size();

  // What the edit replaced: old[prefix, m - suffix) became proposed[prefix, n - suffix). Where
  // the caret is known, the new text ends there.
  std::size_t prefix = 0;
  std::size_t suffix = 0;
  const auto grow_suffix = [&](std::size_t bound) {
    while (suffix < bound && old[m - 1 - suffix] == proposed[n - 1 - suffix])
      ++suffix;
  };
  const auto grow_prefix = [&](std::size_t bound) {
    while (prefix < bound && old[prefix] == proposed[prefix])
      ++prefix;
  };
  if (proposal.caret) {
    grow_suffix(std::min(m, n - std::min(n, caret)));
    grow_prefix(std::min(m, n) - suffix);
  } else {
    grow_prefix(std::min(m, n));
    grow_suffix(std::min(m, n) - prefix);
  }
  // Never split a CR LF between what stays and what changes.
  if (prefix > 0 && old[prefix - 1] == kCr) --prefix;
  if (suffix > 0 && old[m - suffix] == kLf) --suffix;

  const Text brought = proposed.substr(prefix, n - suffix - prefix);
  Text in = brought;
  if (!multi_line) {
    if (const auto cut = in.find(kCr); cut != Text::npos) in.resize(cut);
  }

  const std::size_t head = position_before_crlf(current, prefix);
  const std::size_t tail = current.size() - position_before_crlf(current, m - suffix);
  const auto kept = static_cast<std::int64_t>(head + tail);
  EditResult result;
  // Taking out is always allowed, also from a text past a limit that was lowered.
  if (max_length > 0 && !in.empty() && kept + static_cast<std::int64_t>(in.size()) > max_length) {
    const auto room = static_cast<std::size_t>(std::max<std::int64_t>(0, max_length - kept));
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
        in.resize(room);
        if (!in.empty() && in.back() == kCr) in.pop_back();
        if (!in.empty() && is_high_surrogate(in.back()) && is_low_surrogate(brought[in.size()])) {
          in.pop_back();
        }
        result.beep = in.empty() && !brought.empty();
        break;
    }
  }
  result.whole = in == brought;
  result.text = current.substr(0, head) + in + current.substr(current.size() - tail);
  result.caret = head + in.size();
  return result;
}

}  // namespace forms
