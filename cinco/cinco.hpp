#pragma once

#include <forms/model/form.hpp>

namespace cinco {

// Up to ten characters from the odd positions of a text, shown by a hidden button.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void Form_Load();
  void Command1_Click();
  void cmdMostrar_Click();

  forms::TextBox& txtTexto;
  forms::ControlArray<forms::Label> Label2;
  forms::CommandButton& cmdMostrar;
  forms::CommandButton& Command1;

  forms::Int16 longitud;
  forms::Int16 posicion;
  forms::Int16 contador;
  forms::Text caracter;
};

}  // namespace cinco
