#include "programs/programs.hpp"

#include <algorithm>

#include "forms/model/form.hpp"

namespace programs {

const forms::ProgramEntry* find(std::string_view name) {
  const auto every = all();
  // std::find_if: the WebAssembly toolchain's libc++ has no std::ranges::find.
  const auto it =
      std::find_if(every.begin(), every.end(),
                   [name](const forms::ProgramEntry& entry) { return entry.name == name; });
  return it == every.end() ? nullptr : &*it;
}

namespace {

// A form built only to read what its table makes: nothing is drawn, no program is bound.
class Unseen final : public forms::Host {
 public:
  void changed(const forms::Control& /*control*/, forms::Property /*property*/) override {}
  void focus_changed(const forms::Control* /*control*/) override {}
  void timer_changed(forms::Timer& /*timer*/) override {}
  void message_box(const forms::Text& /*message*/) override {}
  void report_error(const forms::RuntimeError& /*error*/) override {}
};

}  // namespace

std::vector<std::string> controls(const forms::FormTable& table,
                                  bool (*is)(const forms::Control&)) {
  Unseen host;
  const forms::Form form(table, host);
  std::vector<std::string> names;
  for (const forms::Control* control : form.controls()) {
    if (is(*control)) names.push_back(control->full_name());
  }
  return names;
}

}  // namespace programs
