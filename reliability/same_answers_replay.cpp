// Replays scripts on the headless host and writes what the user saw after every step: built
// natively and as a WebAssembly module for node, so that the two transcripts can be compared.
// Usage: same_answers_replay SUFFIX SCRIPT...  (writes SCRIPT + SUFFIX beside each script)
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "script.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: same_answers_replay SUFFIX SCRIPT...\n";
    return 2;
  }
  const std::string suffix = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    try {
      std::ifstream in(path);
      if (!in) throw std::runtime_error("cannot read " + path);
      const reliability::Script script = reliability::read_script(in);
      std::ofstream out(path + suffix);
      if (!reliability::replay(script, out))
        throw std::runtime_error("no program " + script.program);
      out.close();
      if (!out) throw std::runtime_error("cannot write " + path + suffix);
    } catch (const std::exception& e) {
      std::cerr << path << ": " << e.what() << "\n";
      return 1;
    }
  }
  return 0;
}
