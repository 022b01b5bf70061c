#pragma once

#include <concepts>  // IWYU pragma: keep
#include <functional>
#include <memory>
#include <string_view>

#include "forms/model/table.hpp"

namespace forms {

class Form;

// A program: its form table, and a constructor that binds its handlers to a form.
template <class P>
concept Program = requires(Form& form) {
  { P::form_table() } -> std::convertible_to<FormTable>;
  {P(form)};
};

// Binds a program to a form and keeps it alive with the form.
using Binder = std::function<std::shared_ptr<void>(Form&)>;

template <Program P>
Binder binder() {
  return [](Form& form) { return std::make_shared<P>(form); };
}

// A program as a list of programs holds it: what opens it by name.
struct ProgramEntry {
  std::string_view name;
  std::string_view summary;
  FormTable (*table)();
  Binder bind;
};

}  // namespace forms
