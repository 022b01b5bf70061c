/*
 * Spells out three texts side by side in capitals, one character of each every half second. A
 * press of Command1 gives Timer1 its Interval; each tick then moves posicion on by one and shows
 * the character at that place of each text in the text's own label. The constructor finds the
 * controls by the names form_table gives them. Its handlers hold this, so the object must stay
 * where it is for as long as the form can raise events.
 */
#include "siete.hpp"

namespace siete {

using namespace forms;

FormTable Programa::form_table() {
  const Font titulo = sans(13.5, kBold);
  const Font texto = sans(12, kBold);
  const TextBox::Options caja{.multi_line = true, .max_length = 20};
  const Label::Options centro{.alignment = Alignment::Center};
  const Label::Options letra{.alignment = Alignment::Center, .auto_size = true};
  FormTable t{.caption = u"Ejercicio 7", .width = 7020, .height = 5415};
  // clang-format off
  t.rows = {
    label("Label1", "Form1", u"TEXTO 1", {120, 240, 1335, 495}, titulo),
    label("Label2", "Form1", u"TEXTO 2", {120, 960, 1335, 495}, titulo),
    label("Label3", "Form1", u"TEXTO 3", {120, 1680, 1335, 495}, titulo),
    text_box("txtUno", "Form1", u"", {1800, 240, 5055, 495}, texto, caja),
    text_box("txtDos", "Form1", u"", {1800, 960, 5055, 495}, texto, caja),
    text_box("txtTres", "Form1", u"", {1800, 1680, 5055, 495}, texto, caja),
    label("Label4", "Form1", u"CARACTER TEXTO 1", {360, 2400, 1335, 495}, {}, centro),
    label("Label5", "Form1", u"CARACTER TEXTO 2", {2880, 2400, 1335, 495}, {}, centro),
    label("Label6", "Form1", u"CARACTER TEXTO 3", {5400, 2400, 1335, 495}, {}, centro),
    label("lblTexto1", "Form1", u"", {720, 3120, 105, 360}, titulo, letra),
    label("lblTexto2", "Form1", u"", {3240, 3120, 105, 360}, titulo, letra),
    label("lblTexto3", "Form1", u"", {5760, 3120, 105, 360}, titulo, letra),
    button("Command1", "Form1", u"COMENZAR", {1560, 4080, 4095, 1095}, sans(18, kBold)),
    // Interval 0 and Enabled true: silent until "COMENZAR".
    timer("Timer1", "Form1"),
  };
  // clang-format on
  return t;
}

Programa::Programa(Form& form)
    : form(form),
      txtUno(form.text_box("txtUno")),
      txtDos(form.text_box("txtDos")),
      txtTres(form.text_box("txtTres")),
      lblTexto1(form.label("lblTexto1")),
      lblTexto2(form.label("lblTexto2")),
      lblTexto3(form.label("lblTexto3")),
      Command1(form.button("Command1")),
      Timer1(form.timer("Timer1")) {
  Command1.on_click([this] { Command1_Click(); });
  Timer1.on_timer([this] { Timer1_Timer(); });
}

void Programa::Command1_Click() {
  Timer1.set_interval(500);
}

void Programa::Timer1_Timer() {
  // The lengths are read again at each tick, so text typed during a run is taken in from posicion
  // onward.
  longitud1 = narrow_to_int16(text_length(txtUno.text()));
  longitud2 = narrow_to_int16(text_length(txtDos.text()));
  longitud3 = narrow_to_int16(text_length(txtTres.text()));
  posicion = posicion + 1;
  // Positions count from 1: at posicion 3 "casa" shows S. A text that is empty or already used up
  // leaves its label as it stands.
  if (posicion <= longitud1) lblTexto1.set_caption(to_upper(char_at(txtUno.text(), posicion)));
  if (posicion <= longitud2) lblTexto2.set_caption(to_upper(char_at(txtDos.text(), posicion)));
  if (posicion <= longitud3) lblTexto3.set_caption(to_upper(char_at(txtTres.text(), posicion)));
  // All three lengths must equal posicion on the same tick: three texts of four characters bring
  // the message at position 4.
  if (posicion == longitud1 && posicion == longitud2 && posicion == longitud3) {
    form.message_box(u"FIN DEL PROGRAMA");
    // Enabled stays true, so a later press starts the ticks again, with posicion going on from
    // where it stood.
    Timer1.set_interval(0);
  }
}

}  // namespace siete
