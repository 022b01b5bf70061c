#pragma once

#include <forms/model/form.hpp>

namespace dos {

// Multiplication table: ten rows for a typed integer, cleared again for the next one.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void Form_Load();
  void cmdGenerar_Click();
  void cmdRegenerar_Click();

  forms::TextBox& txtNumero;
  forms::CommandButton& cmdGenerar;
  forms::CommandButton& cmdRegenerar;
  forms::ControlArray<forms::Label> Label14;
  forms::ControlArray<forms::Label> Label15;
  forms::ControlArray<forms::Label> Label17;

  forms::Int16 numero;
  forms::Int16 fila;
  forms::Int16 posicion;
  forms::Int16 indice;
};

}  // namespace dos
