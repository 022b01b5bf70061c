/*
 * Shows 2, 4, 6 and so on from a one-second timer until the count of ticks meets the number typed
 * in txtNumero. The constructor binds the controls by the names form_table gives them, a press of
 * cmdMostrar gives Timer1 its Interval, and each tick runs Timer1_Timer. There contador counts
 * ticks and par holds the last number shown; the two part company once a tick passes without
 * showing anything.
 */
#include "seis.hpp"

namespace seis {

using namespace forms;

FormTable Programa::form_table() {
  const Font titulo = sans(13.5, kBold);
  const Font bold = sans(12, kBold);
  const Text guiones(14, u'-');
  const Label::Options grows{.auto_size = true};
  FormTable t{.caption = u"Form1", .width = 7320, .height = 2655};
  // clang-format off
  t.rows = {
    label("Label1", "Form1", u"INGRESE UN NUMERO ENTERO", {120, 240, 4710, 360}, titulo, grows),
    text_box("txtNumero", "Form1", u"", {5880, 240, 1215, 495}, bold),
    label("Label2", "Form1", u"VALORES NUMERICO PARES", {240, 840, 4290, 360}, titulo, grows),
    label("lblResultado", "Form1", u"", {5880, 840, 1215, 495}, bold),
    label("Label4", "Form1", guiones, {5040, 360, 630, 195}, {}, grows),
    label("Label5", "Form1", guiones, {5040, 960, 630, 195}, {}, grows),
    button("cmdMostrar", "Form1", u"MOSTRAR NUMERO", {2040, 1680, 3375, 735}, titulo),
    // Interval 0 and Enabled true: silent until the first press.
    timer("Timer1", "Form1"),
  };
  // clang-format on
  return t;
}

Programa::Programa(Form& form)
    : form(form),
      txtNumero(form.text_box("txtNumero")),
      lblResultado(form.label("lblResultado")),
      cmdMostrar(form.button("cmdMostrar")),
      Timer1(form.timer("Timer1")) {
  cmdMostrar.on_click([this] { cmdMostrar_Click(); });
  Timer1.on_timer([this] { Timer1_Timer(); });
}

void Programa::cmdMostrar_Click() {
  Timer1.set_interval(1000);
}

void Programa::Timer1_Timer() {
  // Counted before the limit is read, so a tick whose text fails to convert still counts.
  contador = contador + 1;
  if (compare_text(txtNumero.text(), u"") != 0) {
    // Halves go to the even number: 2.5 gives 2 and 3.5 gives 4. "12abc" gives 12; 40000 does not
    // fit and ends the handler here with error 6.
    limite = round_to_int16(leading_number(txtNumero.text()));
  } else {
    limite = 0;
  }
  // Past the limit the timer runs on and par stays, so a larger limit typed later continues from
  // the last number.
  if (contador > limite) return;
  par = par + 2;
  lblResultado.set_caption(int16_to_text(par));
  if (contador == limite) {
    form.message_box(u"SE LLEGO AL LIMITE");
    Timer1.set_interval(0);
    // Enabled is what keeps the timer stopped, since the Click raised below puts Interval back to
    // 1000.
    Timer1.set_enabled(false);
  }
  // The nested Click sets the same Interval again, which keeps the cadence.
  cmdMostrar.set_value(true);
}

}  // namespace seis
