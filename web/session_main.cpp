#include <programs/programs.hpp>
#include <vector>

#include "web/session.hpp"

int main(int argc, char** argv) {
  std::vector<forms::web::ProgramEntry> entries;
  for (const programs::Program& program : programs::all())
    entries.push_back({program.name, program.table, program.bind});
  return forms::web::run_session(argc, argv, entries);
}
