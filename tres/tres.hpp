#pragma once

#include <forms/model/form.hpp>

namespace tres {

// Character at a position: the typed text's character at the typed position, in upper case.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void cmdGenerar_Click();

  forms::Form& form;
  forms::TextBox& txtNumero;
  forms::TextBox& txtMostrar;
  forms::Label& lblMostrado;
  forms::CommandButton& cmdGenerar;

  forms::Int16 longitud;
  forms::Int16 posicion;
};

}  // namespace tres
