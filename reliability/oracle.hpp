#pragma once

// What must hold on the screen of any program after any step, whatever the program does: the
// checks the random sessions and the hostile table make of every program, with or without a
// model of it.

#include <cstddef>
#include <forms/testing.hpp>
#include <string>

namespace reliability {

// What breaks the rules that hold for every window, or "". `boxes_before`: how many boxes the
// session had shown before the step, so that only the step's own are looked at.
std::string invariants(forms::testing::Session& s, std::size_t boxes_before);

}  // namespace reliability
