#pragma once
// The programs of this build, by name and summary only: for what starts them (the launcher,
// the `ejercicios` command) and needs none of their code. Generated from FORMS_PROGRAMS.

#include <span>
#include <string_view>

namespace programs {

struct Listed {
  std::string_view name;     // its directory, executable and command argument
  std::string_view summary;  // one line in Spanish, UTF-8, starting in lower case
};

// In the order of FORMS_PROGRAMS.
std::span<const Listed> list();

// The one named name, or nullptr.
const Listed* find_listed(std::string_view name);

}  // namespace programs
