/*
 * Lays out and runs a form that doubles a typed number, makes the double the length limit of a
 * text box, and copies the last five characters of that text into five labels. Each change of
 * txtValor updates the shown size and the limit. A press of cmdOtro sets contador back, fires the
 * hidden cmdmostrar to fill Label6, and only then empties both boxes, since the hidden button
 * reads txtTexto.
 */
#include "cuatro.hpp"

namespace cuatro {

using namespace forms;

FormTable Programa::form_table() {
  const Font big = sans(13.5, kBold);
  const Font bold = sans(12, kBold);
  const Label::Options grows{.auto_size = true};
  FormTable t{.caption = u"Ejercicio 4", .width = 6795, .height = 4260};
  auto& r = t.rows;
  // clang-format off
  r = {
    label("Label1", "Form1", u"VALOR NUMERICO", {120, 240, 2775, 360}, big, grows),
    text_box("txtValor", "Form1", u"", {5400, 120, 1095, 615}, big),
    label("Label2", "Form1", Text(45, u'-'), {3120, 360, 2175, 255}),
    label("Label3", "Form1", u"INGRESE UN TEXTO NO MAYOR DE:", {120, 960, 4620, 300}, bold, grows),
    text_box("txtTexto", "Form1", u"", {120, 1560, 6375, 855}, bold, {.multi_line = true}),
    label("lblTamaño", "Form1", u"", {4800, 960, 90, 300}, bold, grows),
    label("Label4", "Form1", u"caracteres", {5280, 960, 1290, 300}, bold, grows),
    label("Label5", "Form1", u"LOS ULTIMOS 5 CARACTERES SON:", {120, 2640, 4590, 300}, bold, grows),
  };
  // Left edges run from 720 to 5520 in steps of 1200, one label for each character.
  for (int i = 0; i < 5; ++i) {
    const Place at{720 + 1200 * i, 3120, 90, 300};
    r.push_back(label(Name("Label6", i), "Form1", u"", at, bold, grows));
  }
  // Below the inner area; Load hides it as well.
  r.push_back(button("cmdmostrar", "Form1", u"MOSTRAR CARACTERES", {120, 4560, 735, 615}, big));
  r.push_back(button("cmdOtro", "Form1", u"MOSTRAR CARACTER", {1920, 3600, 3375, 615}, bold));
  // clang-format on
  return t;
}

// Each name must match a row of form_table. The handlers capture this, so the object has to stay
// in place as long as the form can raise events.
Programa::Programa(Form& form)
    : txtValor(form.text_box("txtValor")),
      txtTexto(form.text_box("txtTexto")),
      lblTamaño(form.label("lblTamaño")),
      Label6(form.labels("Label6")),
      cmdmostrar(form.button("cmdmostrar")),
      cmdOtro(form.button("cmdOtro")) {
  form.on_load([this] { Form_Load(); });
  txtValor.on_change([this] { txtValor_Change(); });
  cmdOtro.on_click([this] { cmdOtro_Click(); });
  cmdmostrar.on_click([this] { cmdmostrar_Click(); });
}

void Programa::Form_Load() {
  contador = -1;
  cmdmostrar.set_visible(false);
}

void Programa::txtValor_Change() {
  if (compare_text(txtValor.text(), u"") != 0) {
    const double numero = parse_number(txtValor.text());
    // The caption is set before the limit, so a double that is refused as a limit is still shown:
    // -3 shows -6 and leaves the old limit.
    lblTamaño.set_caption(number_to_text(add_numbers(numero, numero)));
    const double otra_vez = parse_number(txtValor.text());
    // Rounds the double, halves going to the even number: 1.25 gives 2.5 and a limit of 2, 1.75
    // gives 3.5 and a limit of 4. A limit of 0 means none.
    txtTexto.set_max_length(round_to_int32(add_numbers(otra_vez, otra_vez)));
  } else {
    // The limit set last stays in force.
    lblTamaño.set_caption(int16_to_text(0));
  }
}

void Programa::cmdOtro_Click() {
  // The last run left contador at 4, or at 0 if it stopped early; -1 makes the next one start at
  // element 0 again.
  contador = -1;
  // Setting the value runs cmdmostrar_Click at once. An error in there ends this handler too, so
  // the boxes keep their texts.
  cmdmostrar.set_value(true);
  txtValor.set_text(u"");
  txtTexto.set_text(u"");
  txtValor.set_focus();
}

void Programa::cmdmostrar_Click() {
  // A text longer than 32767 fails here, before a label is touched.
  longitud = narrow_to_int16(text_length(txtTexto.text()));
  // Seven characters give 3, so positions 3 to 7 are shown. One to four characters give a start
  // below 1, which char_at refuses with error 5.
  const Int16 primera = longitud - 5 + 1;
  if (longitud <= 0) return;
  const Int16 ultima = longitud;
  // posicion ends one past the last character, which for a length of 32767 overflows once the five
  // labels are filled.
  for (posicion = primera; posicion <= ultima; posicion = posicion + 1) {
    contador = contador + 1;
    Label& etiqueta = Label6.Item(contador);
    etiqueta.set_caption(char_at(txtTexto.text(), posicion));
  }
}

}  // namespace cuatro
