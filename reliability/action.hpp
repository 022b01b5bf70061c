#pragma once

// One thing the user does, as the random sessions and the hostile table script it.

#include <cstdint>
#include <forms/testing.hpp>
#include <string>

namespace reliability {

using forms::Text;
using forms::testing::Session;

// One thing the user does.
struct Action {
  enum class Kind { Type, Paste, Clear, Press, Tab, BackTab, ClickInto, Advance };
  Kind kind = Kind::Tab;
  std::string target;   // Press, ClickInto
  Text text;            // Type, Paste
  std::int64_t ms = 0;  // Advance
  // As a line of C++ against a Session named s, so that a failure can be replayed by hand.
  std::string describe() const;
};

// Shorthands for scripts and openings.
Action type_into(const std::string& box, const Text& text);  // a click into the box, then keys
Action press(const std::string& button);

// Does it on a session; whether it was taken.
bool perform(Session& s, const Action& a);

}  // namespace reliability
