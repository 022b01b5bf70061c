// Prints what the user can reach in a program's window once it has opened, from its form table
// on the headless host: a line a text box or button, "ROLE<TAB>NAME<TAB>SHOWN<TAB>ENABLED", the
// name as a screen reader should read it (a box by the label that names it). For the tests
// outside C++ that look at the real window.
// Usage: forms_controls NAME
#include <forms/headless/headless_host.hpp>
#include <iostream>
#include <programs/programs.hpp>

int main(int argc, char** argv) {
  const forms::ProgramEntry* p = argc == 2 ? programs::find(argv[1]) : nullptr;
  if (p == nullptr) {
    std::cerr << "uso: forms_controls PROGRAMA\n";
    return 2;
  }
  forms::headless::HeadlessHost host(p->table(), p->bind);
  std::cout << "window\t" << forms::to_utf8(host.form().caption()) << "\t1\t1\n";
  for (const forms::Control* control : host.form().controls()) {
    std::string role;
    forms::Text name;
    if (const auto* box = dynamic_cast<const forms::TextBox*>(control)) {
      role = "text";
      name = box->accessible_name();
    } else if (const auto* button = dynamic_cast<const forms::CommandButton*>(control)) {
      role = "push button";
      name = button->caption();
    } else {
      continue;
    }
    std::cout << role << '\t' << forms::to_utf8(name) << '\t' << control->shown() << '\t'
              << control->enabled() << '\n';
  }
  return 0;
}
