#pragma once

#include <forms/model/form.hpp>

namespace ocho {

// Prime verdict: says in a box whether a typed integer is prime.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void Command1_Click();

  forms::Form& form;
  forms::TextBox& txtNumero;
  forms::CommandButton& Command1;

  forms::Int16 numero;
};

}  // namespace ocho
