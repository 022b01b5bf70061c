#include "ocho.hpp"

namespace ocho {

using namespace forms;

namespace {

// Trial division in plain int: d * d never leaves its range for any 16-bit n.
bool es_primo(Int16 numero) {
  const int n = numero.value();
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

}  // namespace

FormTable Programa::form_table() {
  // clang-format off
  using enum Kind;
  FormTable t{.caption = u"Ejercicio 8", .width = 8160, .height = 1875};
  auto& r = t.rows;
  r.push_back({"Label1", Label, "Form1", u"INGRESE UN NUMERO ENTERO", {120, 240, 4710, 360}, sans(13.5, kBold), {.auto_size = true}});
  r.push_back({"Label2", Label, "Form1", Text(26, u'-'), {5160, 360, 1170, 195}, {}, {.auto_size = true}});
  r.push_back({"txtNumero", TextBox, "Form1", u"", {6600, 240, 1455, 495}, sans(13.5, kBold), {}});
  r.push_back({"Command1", CommandButton, "Form1", u"VERIFICAR", {2040, 840, 4335, 855}, sans(18, kBold), {}});
  // clang-format on
  return t;
}

Programa::Programa(Form& form)
    : form(form), txtNumero(form.text_box("txtNumero")), Command1(form.button("Command1")) {
  Command1.on_click([this] { Command1_Click(); });
}

void Programa::Command1_Click() {
  numero = round_to_int16(leading_number(txtNumero.text()));
  form.message_box(es_primo(numero) ? u"si es primo" : u"no es primo");
  txtNumero.set_text(u"");
  txtNumero.set_focus();
}

}  // namespace ocho
