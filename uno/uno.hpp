#pragma once

#include <forms/model/form.hpp>

namespace uno {

// Sign count: twenty integers taken one at a time, counted above, below and at zero.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void Form_Load();
  void cmdGuardar_Click();
  void Command1_Click();

  forms::TextBox& txtNumero;
  forms::CommandButton& cmdGuardar;
  forms::Frame& fmrDato;
  forms::CommandButton& Command1;
  forms::Label& lblEntero;
  forms::Label& lblNegativo;
  forms::Label& lblNeutro;

  forms::Byte total;
  forms::Byte negativos;
  forms::Byte positivos;
  forms::Byte neutros;
  forms::Int16 numero;
};

}  // namespace uno
