// Replays scripts on the headless host and writes what the user saw after every step: built
// natively and as a WebAssembly module for node, so that the two transcripts can be compared.
// Usage: same_answers_replay SUFFIX SCRIPT...  (writes SCRIPT + SUFFIX beside each script)
#include <fstream>
#include <stdexcept>
#include <string>

#include "script.hpp"

int main(int argc, char** argv) {
  return reliability::replay_each(argc, argv, "same_answers_replay",
                                  [](const reliability::Script& script, const std::string& path) {
                                    std::ofstream out(path);
                                    if (!reliability::replay(script, out))
                                      throw std::runtime_error("no program " + script.program);
                                    out.close();
                                    if (!out) throw std::runtime_error("cannot write " + path);
                                  });
}
