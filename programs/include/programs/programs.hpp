#pragma once
// Every program of this build with its form table and binder: for the suites that run them
// all. Link forms_programs; a program added to FORMS_PROGRAMS appears here with no other
// change.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model/program.hpp"  // IWYU pragma: export

namespace forms {
class Control;
}  // namespace forms

namespace programs {

// In the order of FORMS_PROGRAMS.
std::span<const forms::ProgramEntry> all();

// The one named name, or nullptr.
const forms::ProgramEntry* find(std::string_view name);

// The full names ("txtNumero", "Label14(3)") of a table's controls for which `is` holds, in
// tab order.
std::vector<std::string> controls(const forms::FormTable& table, bool (*is)(const forms::Control&));

// Those of one kind: controls<forms::TextBox>(table).
template <class Kind>
std::vector<std::string> controls(const forms::FormTable& table) {
  return controls(table,
                  [](const forms::Control& c) { return dynamic_cast<const Kind*>(&c) != nullptr; });
}

}  // namespace programs
