#pragma once

#include <forms/model/form.hpp>

namespace siete {

// Three texts spelled out side by side, one upper-case character of each every half second.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void Command1_Click();
  void Timer1_Timer();

  forms::Form& form;
  forms::TextBox& txtUno;
  forms::TextBox& txtDos;
  forms::TextBox& txtTres;
  forms::Label& lblTexto1;
  forms::Label& lblTexto2;
  forms::Label& lblTexto3;
  forms::CommandButton& Command1;
  forms::Timer& Timer1;

  forms::Int16 posicion;
  forms::Int16 longitud1;
  forms::Int16 longitud2;
  forms::Int16 longitud3;
};

}  // namespace siete
