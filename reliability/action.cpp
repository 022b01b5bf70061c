/*
 * Runs a step of user input against a HeadlessHost, and writes the same step as a line of C++ that
 * makes the matching call through s. describe() and perform() switch over the same kinds, so a
 * change to one needs its match in the other, or the written line no longer repeats what ran.
 */
#include "action.hpp"

#include <algorithm>
#include <cstdio>

namespace reliability {

namespace {

std::string quoted(const Text& text) {
  // A long run of one character is written as a count: 41 times 'a' gives std::u16string(41,
  // u'\x0061'). The size test comes first, so front() is never read on an empty text.
  if (text.size() > 40 &&
      std::all_of(text.begin(), text.end(), [&text](char16_t c) { return c == text.front(); })) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "std::u16string(%zu, u'\\x%04X')", text.size(),
                  static_cast<unsigned>(text.front()));
    return buffer;
  }
  std::string out = "u\"";
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      char buffer[16];
      // The literal is closed and reopened after each escape, because \x takes in every hex digit
      // that follows: é then a becomes "\x00E9"u"a", not \x00E9a.
      std::snprintf(buffer, sizeof buffer, "\\x%04X\"u\"", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out + "\"";
}

}  // namespace

std::string Action::describe() const {
  switch (kind) {
    case Kind::Type:
      if (!target.empty()) return "s->type_into(\"" + target + "\", " + quoted(text) + ");";
      return "s->type(" + quoted(text) + ");";
    case Kind::Paste:
      return "s->paste(" + quoted(text) + ");";
    case Kind::Clear:
      return "s->clear();";
    case Kind::Press:
      return "s->press(\"" + target + "\");";
    case Kind::Tab:
      return "s->tab();";
    case Kind::BackTab:
      return "s->tab(forms::Direction::Backward);";
    case Kind::ClickInto:
      return "s->click_into(\"" + target + "\");";
    case Kind::Advance:
      return "s->advance(" + std::to_string(ms) + ");";
    case Kind::Undo:
      return "s->undo();";
    case Kind::Redo:
      return "s->redo();";
  }
  return "?";
}

Action type_into(const std::string& box, const Text& text) {
  return {Action::Kind::Type, box, text, 0};
}

Action press(const std::string& button) {
  return {Action::Kind::Press, button, {}, 0};
}

bool perform(HeadlessHost& s, const Action& a) {
  using Kind = Action::Kind;
  switch (a.kind) {
    case Kind::Type:
      return a.target.empty() ? s.type(a.text) : s.type_into(a.target, a.text);
    case Kind::Paste:
      return s.paste(a.text);
    case Kind::Clear:
      return s.clear();
    case Kind::Press:
      return s.press(a.target);
    case Kind::Tab:
    case Kind::BackTab:
      s.tab(a.kind == Kind::Tab ? forms::Direction::Forward : forms::Direction::Backward);
      // Moving the focus and advancing time give no result to pass on, so they count as done.
      return true;
    case Kind::ClickInto:
      return s.click_into(a.target);
    case Kind::Advance:
      s.advance(a.ms);
      return true;
    case Kind::Undo:
      return s.undo();
    case Kind::Redo:
      return s.redo();
  }
  return false;
}

}  // namespace reliability
