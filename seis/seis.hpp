#pragma once

#include <forms/model/form.hpp>

namespace seis {

// Even numbers on a timer: 2, 4, 6 ... one a second, up to a typed number of steps.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void cmdMostrar_Click();
  void Timer1_Timer();

  forms::Form& form;
  forms::TextBox& txtNumero;
  forms::Label& lblResultado;
  forms::CommandButton& cmdMostrar;
  forms::Timer& Timer1;

  forms::Int16 contador;
  forms::Int16 limite;
  forms::Int16 par;
};

}  // namespace seis
