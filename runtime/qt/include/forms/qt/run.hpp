#pragma once

#include "forms/model/program.hpp"

namespace forms {

// Opens the program's window and runs its event loop until the window is closed.
int run_program(int argc, char** argv, FormTable table, const Binder& bind);

template <Program P>
int run_program(int argc, char** argv) {
  return run_program(argc, argv, P::form_table(), binder<P>());
}

}  // namespace forms
