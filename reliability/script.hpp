#pragma once

// A random run as a script of lines, and its replay as a transcript of what the user sees after
// every step: what same_answers runs on the native build and in the WebAssembly module to show
// that both give the same answers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "action.hpp"

namespace reliability {

struct Script {
  std::string program;
  std::vector<Action> actions;
  // The clock run under the program's own message box of this place among all boxes.
  std::map<std::size_t, std::int64_t> under_message_box;
};

void write_script(std::ostream& out, const Script& script);
// Throws std::runtime_error on a line it cannot read.
Script read_script(std::istream& in);

// Replays the script on the headless host: after each action, whether it was taken, every
// property of every control that changed, the focus, the clock and each new message box.
// Returns false when the program is not in the registry.
bool replay(const Script& script, std::ostream& transcript);

// The main of a replayer, `NAME SUFFIX SCRIPT...`: reads each script and hands it to replay
// with where its transcript goes (SCRIPT + SUFFIX). Returns 2 on a wrong call, 1 at the first
// script that cannot be read or that replay throws on (said on stderr), else 0.
int replay_each(int argc, char** argv, const char* name,
                const std::function<void(const Script&, const std::string& out)>& replay);

}  // namespace reliability
