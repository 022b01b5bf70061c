// Writes the random runs of every program of the registry as scripts, DIR/NAME-SEED.script, for
// same_answers_replay on both builds. Usage: same_answers_record DIR SEEDS STEPS
#include <fstream>
#include <iostream>
#include <string>

#include <programs/programs.hpp>

#include "driver.hpp"
#include "script.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: same_answers_record DIR SEEDS STEPS\n";
    return 2;
  }
  const std::string dir = argv[1];
  const int seeds = std::stoi(argv[2]);
  const int steps = std::stoi(argv[3]);
  // The mix of every program's random run (every_program_random_test).
  reliability::Mix mix;
  mix.advance = 15;
  mix.under_message_box_percent = 20;
  for (const forms::ProgramEntry& p : programs::all()) {
    for (int seed = 1; seed <= seeds; ++seed) {
      const auto recording = reliability::record_seed(
          static_cast<std::uint64_t>(seed), steps,
          [&p] { return std::make_unique<reliability::HeadlessHost>(p.table(), p.bind); }, mix);
      const std::string path =
          dir + "/" + std::string(p.name) + "-" + std::to_string(seed) + ".script";
      std::ofstream out(path);
      reliability::write_script(
          out, {std::string(p.name), recording.actions, recording.under_message_box});
      out.close();
      if (!out) {
        std::cerr << "cannot write " << path << "\n";
        return 1;
      }
      std::cout << path << "\n";
    }
  }
  return 0;
}
