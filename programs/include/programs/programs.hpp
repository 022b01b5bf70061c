#pragma once
// Every program of this build with its form table and binder: for the suites that run them
// all. Link forms_programs; a program added to FORMS_PROGRAMS appears here with no other
// change.

#include <forms/program.hpp>
#include <forms/table.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace programs {

struct Program {
  std::string_view name;
  std::string_view summary;
  forms::FormTable (*table)();
  forms::Binder bind;
};

// In the order of FORMS_PROGRAMS.
std::span<const Program> all();

// The one named name, or nullptr.
const Program* find(std::string_view name);

// The full names ("txtNumero", "Label14(3)") of a table's controls of one kind, in tab order.
std::vector<std::string> controls(const forms::FormTable& table, forms::Kind kind);

}  // namespace programs
