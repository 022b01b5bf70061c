#pragma once

#include <span>

namespace forms {
struct ProgramEntry;
}  // namespace forms

namespace forms::web {

// One page's session: reads the page's actions as JSON lines on standard input, writes the
// model's answers as JSON lines on standard output. The first line names the program. Ends at
// the end of input, or with a reason and status 2 at a message that breaks the protocol.
int run_session(int argc, char** argv, std::span<const ProgramEntry> programs);

}  // namespace forms::web
