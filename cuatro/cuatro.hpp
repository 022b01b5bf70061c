#pragma once

#include <forms/model/form.hpp>

namespace cuatro {

// Twice a typed number limits a text; a hidden button shows the text's last five characters.
class Programa {
 public:
  static forms::FormTable form_table();
  explicit Programa(forms::Form& form);

 private:
  void Form_Load();
  void txtValor_Change();
  void cmdOtro_Click();
  void cmdmostrar_Click();

  forms::TextBox& txtValor;
  forms::TextBox& txtTexto;
  forms::Label& lblTamaño;
  forms::ControlArray<forms::Label> Label6;
  forms::CommandButton& cmdmostrar;
  forms::CommandButton& cmdOtro;

  forms::Int16 longitud;
  forms::Int16 posicion;
  forms::Int16 contador;
};

}  // namespace cuatro
