/*
 * Takes twenty numbers one at a time, counts them as positive, negative or zero, and then swaps
 * the entry controls for a frame of results. Form_Load hides that frame, cmdGuardar_Click counts
 * and reveals it at the twentieth number, and Command1_Click copies the counters into the labels.
 * The counters are the only state passed between the clicks.
 */
#include "uno.hpp"

namespace uno {

using namespace forms;

// Each row names its parent, and its place counts from that parent: lblTotal at 480 lies inside
// fmrDato, which itself starts at 1800.
FormTable Programa::form_table() {
  const Font heavy{.family = "Arial Black", .points = 14.25, .weight = kBlack, .italic = true};
  const Font bold = sans(13.5, kBold);
  Font underlined = bold;
  underlined.underline = true;
  const Font count = sans(18, kBold);
  const Label::Options grows{.auto_size = true};
  const Label::Options centred{.alignment = Alignment::Center};
  FormTable t{.caption = u"Ejercicio 1", .width = 5895, .height = 5670};
  // clang-format off
  t.rows = {
    frame("Frame1", "Form1", u"", {0, 0, 5895, 5655}),
    label("lblTexto", "Frame1", u"INGRESO DE NUMERO", {120, 240, 3735, 405}, heavy, grows),
    text_box("txtNumero", "Frame1", u"", {3960, 240, 1335, 495}, sans(13.5)),
    button("cmdGuardar", "Frame1", u"GUARDAR NUMERO", {1080, 1080, 3735, 495}, bold),
    frame("fmrDato", "Frame1", u"", {120, 1800, 5415, 3735}),
    label("lblEnteros", "fmrDato", u"ENTEROS:", {120, 1440, 1590, 360}, bold, grows),
    label("lblNegativos", "fmrDato", u"NEGATIVO:", {120, 2160, 2055, 375}, bold),
    label("lblNeutros", "fmrDato", u"NEUTROS:", {120, 3000, 1590, 360}, bold, grows),
    label("lblTotal", "fmrDato", u"TOTAL", {4080, 480, 1020, 360}, underlined, grows),
    label("Label1", "fmrDato", Text(35, u'-'), {2040, 1560, 1575, 255}),
    label("Label2", "fmrDato", Text(34, u'-'), {2040, 2280, 1815, 255}),
    label("Label3", "fmrDato", Text(35, u'-'), {2040, 3120, 1935, 255}),
    button("Command1", "fmrDato", u"MOSTRAR DATOS", {240, 360, 3375, 735}, bold),
    label("lblEntero", "fmrDato", u"", {3960, 1320, 1215, 495}, count, centred),
    label("lblNegativo", "fmrDato", u"", {3960, 2160, 1215, 495}, count, centred),
    label("lblNeutro", "fmrDato", u"", {3960, 3000, 1215, 495}, count, centred),
  };
  // clang-format on
  return t;
}

Programa::Programa(Form& form)
    : txtNumero(form.text_box("txtNumero")),
      cmdGuardar(form.button("cmdGuardar")),
      fmrDato(form.frame("fmrDato")),
      Command1(form.button("Command1")),
      lblEntero(form.label("lblEntero")),
      lblNegativo(form.label("lblNegativo")),
      lblNeutro(form.label("lblNeutro")) {
  form.on_load([this] { Form_Load(); });
  cmdGuardar.on_click([this] { cmdGuardar_Click(); });
  Command1.on_click([this] { Command1_Click(); });
}

// Hiding the frame hides everything in it, Command1 included, so the results cannot be asked for
// before the entry is complete.
void Programa::Form_Load() {
  fmrDato.set_visible(false);
}

void Programa::cmdGuardar_Click() {
  // Comes first, while the box is still enabled; the twentieth click disables it further down.
  txtNumero.set_focus();
  // The conversion stands before the counters, so if it fails no count has changed. The sign is
  // tested on the rounded value: 0.4 counts as zero.
  numero = round_to_int16(leading_number(txtNumero.text()));
  total = narrow_to_byte(total + 1);
  // Exactly one of the three tests holds, so each click adds one to total and one to a single
  // counter.
  if (numero > 0) positivos = narrow_to_byte(positivos + 1);
  if (numero < 0) negativos = narrow_to_byte(negativos + 1);
  if (numero == 0) neutros = narrow_to_byte(neutros + 1);
  // For example 12 positive, 5 negative and 3 zero make 20. Disabling the button here also ends
  // the counting, which keeps the byte counters far below their limit of 255.
  if (Int16(total) == 20) {
    txtNumero.set_enabled(false);
    cmdGuardar.set_enabled(false);
    fmrDato.set_visible(true);
  }
  txtNumero.set_text(u"");
}

// Only reads the counters, so pressing again shows the same figures. The line labelled ENTEROS
// gets the positive count alone.
void Programa::Command1_Click() {
  lblEntero.set_caption(byte_to_text(positivos));
  lblNeutro.set_caption(byte_to_text(neutros));
  lblNegativo.set_caption(byte_to_text(negativos));
}

}  // namespace uno
