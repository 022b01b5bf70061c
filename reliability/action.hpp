#pragma once

// One thing the user does, as the random runs and the hostile table script it.

#include <cstdint>
#include <string>
#include "forms/values/values.hpp"

#include "forms/headless/headless_host.hpp"  // IWYU pragma: export

namespace reliability {

using forms::Text;
using forms::headless::HeadlessHost;

// One thing the user does.
struct Action {
  enum class Kind { Type, Paste, Clear, Press, Tab, BackTab, ClickInto, Advance, Undo, Redo };
  Kind kind = Kind::Tab;
  std::string target;   // Press, ClickInto
  Text text;            // Type, Paste
  std::int64_t ms = 0;  // Advance
  // As a line of C++ against a HeadlessHost named s, so that a failure can be replayed by hand.
  std::string describe() const;
};

// Shorthands for scripts and openings.
Action type_into(const std::string& box, const Text& text);  // a click into the box, then keys
Action press(const std::string& button);

// Does it on the headless host; whether it was taken.
bool perform(HeadlessHost& s, const Action& a);

}  // namespace reliability
