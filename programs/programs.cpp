#include "programs/programs.hpp"

#include <algorithm>

namespace programs {

const Program* find(std::string_view name) {
  const auto every = all();
  const auto it = std::ranges::find(every, name, &Program::name);
  return it == every.end() ? nullptr : &*it;
}

std::vector<std::string> controls(const forms::FormTable& table, forms::Kind kind) {
  std::vector<std::string> names;
  for (const auto& row : table.rows) {
    if (row.kind != kind) continue;
    names.push_back(row.name.index < 0
                        ? row.name.base
                        : row.name.base + "(" + std::to_string(row.name.index) + ")");
  }
  return names;
}

}  // namespace programs
