/*
 * Lays out a form with one text box and one button, and on each click converts the typed text to a
 * 16-bit integer and shows whether it is prime. The constructor finds the controls by the names
 * given in form_table, so the two must agree.
 */
#include "ocho.hpp"

namespace ocho {

using namespace forms;

namespace {

// Trial division in plain int: d * d never leaves its range for any 16-bit n.
bool es_primo(Int16 numero) {
  const int n = numero.value();
  // Without this, 1, 0 and negatives would skip the loop and count as prime.
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

}  // namespace

FormTable Programa::form_table() {
  const Font bold = sans(13.5, kBold);
  const Label::Options grows{.auto_size = true};
  FormTable t{.caption = u"Ejercicio 8", .width = 8160, .height = 1875};
  // clang-format off
  t.rows = {
    label("Label1", "Form1", u"INGRESE UN NUMERO ENTERO", {120, 240, 4710, 360}, bold, grows),
    label("Label2", "Form1", Text(26, u'-'), {5160, 360, 1170, 195}, {}, grows),
    text_box("txtNumero", "Form1", u"", {6600, 240, 1455, 495}, bold),
    button("Command1", "Form1", u"VERIFICAR", {2040, 840, 4335, 855}, sans(18, kBold)),
  };
  // clang-format on
  return t;
}

Programa::Programa(Form& form)
    : form(form), txtNumero(form.text_box("txtNumero")), Command1(form.button("Command1")) {
  Command1.on_click([this] { Command1_Click(); });
}

void Programa::Command1_Click() {
  // Text such as "2.5" becomes 2. A number out of range, such as 32768, ends the handler here with
  // an error, so the box keeps its text and the focus does not move.
  numero = round_to_int16(leading_number(txtNumero.text()));
  form.message_box(es_primo(numero) ? u"si es primo" : u"no es primo");
  txtNumero.set_text(u"");
  txtNumero.set_focus();
}

}  // namespace ocho
