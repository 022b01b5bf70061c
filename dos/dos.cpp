/*
 * Lays out and runs a multiplication table of ten rows, switching between two states. Generating
 * reads the number once, fills number, multiplier and product row by row, and locks the input;
 * regenerating blanks the rows and unlocks it. The three label arrays share one index per row, and
 * each handler sets the counters afresh before its loop.
 */
#include "dos.hpp"

namespace dos {

using namespace forms;

FormTable Programa::form_table() {
  const Font title = sans(18, kBold);
  const Font heading = sans(12, kBold);
  const Font cell = sans(9.75, kBold);
  const Text dashes(33, u'-');
  const Label::Options grows{.auto_size = true};
  const Label::Options centred{.alignment = Alignment::Center, .auto_size = true};
  // The form's caption is this literal text, the same as the name of a label array below.
  FormTable t{.caption = u"Label17()", .width = 6000, .height = 6975};
  auto& r = t.rows;
  // clang-format off
  r = {
    frame("Frame1", "Form1", u"", {0, 0, 5895, 6975}),
    label("Label1", "Frame1", u"TABLA DE MULTIPLICACION", {360, 240, 5145, 435}, title, grows),
    label("Label2", "Frame1", u"NUMERO", {240, 1080, 1170, 300}, heading, grows),
    text_box("txtNumero", "Frame1", u"", {3960, 960, 1215, 615}, sans(18)),
    label("Label3", "Frame1", dashes, {1800, 1200, 1455, 255}),
    button("cmdGenerar", "Frame1", u"GENERAR TABLA", {1920, 1800, 2415, 495}, heading),
  };
  // The "X " label of each row: single controls, not an array.
  const int x_left[] = {1575, 1560, 1560, 1560, 1575, 1560, 1560, 1560, 1575, 1575};
  // These take the names Label4 to Label13, so no array or other single label may use them.
  for (int i = 0; i < 10; ++i) {
    const Place at{x_left[i], 2520 + 360 * i, 225, 240};
    r.push_back(label("Label" + std::to_string(4 + i), "Frame1", u"X ", at, cell, centred));
  }
  for (int i = 0; i < 10; ++i) {
    const Place at{1920, 2520 + 360 * i, 75, 240};
    r.push_back(label(Name("Label14", i), "Frame1", u"", at, cell, grows));
  }
  for (int i = 0; i < 9; ++i) {
    const Place at{1200, 2520 + 360 * i, 75, 240};
    r.push_back(label(Name("Label15", i), "Frame1", u"", at, cell, grows));
  }
  // The tenth label stands on the same row grid, 2520 + 360 * 9 = 5760, but is centred and starts
  // further right than the other nine.
  r.push_back(label(Name("Label15", 9), "Frame1", u"", {1320, 5760, 75, 240}, cell, centred));
  for (int i = 0; i < 10; ++i) {
    // The third line of dashes sizes itself and has its own width and height; its top, 3240, still
    // matches row 2.
    if (i == 2) {
      r.push_back(label(Name("Label16", 2), "Frame1", dashes, {2160, 3240, 1605, 315}, {}, grows));
    } else {
      r.push_back(label(Name("Label16", i), "Frame1", dashes, {2160, 2520 + 360 * i, 1695, 255}));
    }
  }
  for (int i = 0; i < 10; ++i) {
    const Place at{3960, 2520 + 360 * i, 75, 240};
    r.push_back(label(Name("Label17", i), "Frame1", u"", at, cell, grows));
  }
  r.push_back(button("cmdRegenerar", "Frame1", u"REGENERAR NUMERO", {1800, 6240, 2175, 615}, cell));
  // clang-format on
  return t;
}

// The names must match rows of form_table. The "X " and dash labels are not bound, because no
// handler changes them.
Programa::Programa(Form& form)
    : txtNumero(form.text_box("txtNumero")),
      cmdGenerar(form.button("cmdGenerar")),
      cmdRegenerar(form.button("cmdRegenerar")),
      Label14(form.labels("Label14")),
      Label15(form.labels("Label15")),
      Label17(form.labels("Label17")) {
  form.on_load([this] { Form_Load(); });
  cmdGenerar.on_click([this] { cmdGenerar_Click(); });
  cmdRegenerar.on_click([this] { cmdRegenerar_Click(); });
}

void Programa::Form_Load() {
  cmdRegenerar.set_enabled(false);
}

void Programa::cmdGenerar_Click() {
  // Reads the number at the start of the text, "12abc" as 12 and "hola" as 0, and rounds halves to
  // even, 2.5 to 2. A value outside 16 bits, such as 40000, raises error 6 here, before a label or
  // control has changed.
  numero = round_to_int16(leading_number(txtNumero.text()));
  // Both counters are raised before use, so -1 makes the first row element 0.
  posicion = -1;
  indice = -1;
  fila = 1;
  while (fila <= 10) {
    const Int16 siguiente_indice = indice + 1;
    const Int16 siguiente_posicion = posicion + 1;
    indice = siguiente_indice;
    posicion = siguiente_posicion;
    // Number and multiplier are written before the product is worked out, so a row whose product
    // overflows still shows these two.
    Label15.Item(posicion).set_caption(int16_to_text(numero));
    Label14.Item(indice).set_caption(int16_to_text(fila));
    Label& producto = Label17.Item(indice);
    // The product must fit 16 bits: 3277 * 9 = 29493 is shown, 3277 * 10 = 32770 raises error 6
    // and ends the loop.
    producto.set_caption(int16_to_text(fila * numero));
    // The switch of state is made inside the loop, so it is complete after the first row. That row
    // multiplies by 1 and cannot overflow; a later overflow therefore leaves cmdRegenerar enabled
    // and the user can start again.
    cmdGenerar.set_enabled(false);
    // Emptying the box does not disturb the rows to come, as numero was read before the loop.
    txtNumero.set_text(u"");
    txtNumero.set_enabled(false);
    cmdRegenerar.set_enabled(true);
    fila = fila + 1;
  }
}

// Blanks all ten rows, however many the last table filled, and repeats the change of state on each
// pass with the same result.
void Programa::cmdRegenerar_Click() {
  fila = 1;
  indice = -1;
  posicion = -1;
  while (fila <= 10) {
    const Int16 siguiente_indice = indice + 1;
    const Int16 siguiente_posicion = posicion + 1;
    indice = siguiente_indice;
    posicion = siguiente_posicion;
    Label15.Item(posicion).set_caption(u"");
    Label14.Item(indice).set_caption(u"");
    Label17.Item(indice).set_caption(u"");
    cmdGenerar.set_enabled(true);
    // The box is enabled before it is asked to take the focus.
    txtNumero.set_enabled(true);
    txtNumero.set_focus();
    cmdRegenerar.set_enabled(false);
    fila = fila + 1;
  }
}

}  // namespace dos
