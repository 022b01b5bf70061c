#include "dos.hpp"

namespace dos {

using namespace forms;

FormTable Programa::form_table() {
  // clang-format off
  using enum Kind;
  const Font small = sans(9.75, kBold);
  const Text dashes(33, u'-');
  FormTable t{.caption = u"Label17()", .width = 6000, .height = 6975};
  auto& r = t.rows;
  r.push_back({"Frame1", Frame, "Form1", u"", {0, 0, 5895, 6975}, {}, {}});
  r.push_back({"Label1", Label, "Frame1", u"TABLA DE MULTIPLICACION", {360, 240, 5145, 435}, sans(18, kBold), {.auto_size = true}});
  r.push_back({"Label2", Label, "Frame1", u"NUMERO", {240, 1080, 1170, 300}, sans(12, kBold), {.auto_size = true}});
  r.push_back({"txtNumero", TextBox, "Frame1", u"", {3960, 960, 1215, 615}, sans(18), {}});
  r.push_back({"Label3", Label, "Frame1", dashes, {1800, 1200, 1455, 255}, {}, {}});
  r.push_back({"cmdGenerar", CommandButton, "Frame1", u"GENERAR TABLA", {1920, 1800, 2415, 495}, sans(12, kBold), {}});
  // The "X " label of each row: single controls, not an array.
  const int x_left[] = {1575, 1560, 1560, 1560, 1575, 1560, 1560, 1560, 1575, 1575};
  for (int i = 0; i < 10; ++i) {
    r.push_back({Name("Label" + std::to_string(4 + i), -1), Label, "Frame1", u"X ", {x_left[i], 2520 + 360 * i, 225, 240}, small, {.alignment = 2, .auto_size = true}});
  }
  for (int i = 0; i < 10; ++i) {
    r.push_back({Name("Label14", i), Label, "Frame1", u"", {1920, 2520 + 360 * i, 75, 240}, small, {.auto_size = true}});
  }
  for (int i = 0; i < 9; ++i) {
    r.push_back({Name("Label15", i), Label, "Frame1", u"", {1200, 2520 + 360 * i, 75, 240}, small, {.auto_size = true}});
  }
  r.push_back({Name("Label15", 9), Label, "Frame1", u"", {1320, 5760, 75, 240}, small, {.alignment = 2, .auto_size = true}});
  for (int i = 0; i < 10; ++i) {
    if (i == 2) {
      r.push_back({Name("Label16", 2), Label, "Frame1", dashes, {2160, 3240, 1605, 315}, {}, {.auto_size = true}});
    } else {
      r.push_back({Name("Label16", i), Label, "Frame1", dashes, {2160, 2520 + 360 * i, 1695, 255}, {}, {}});
    }
  }
  for (int i = 0; i < 10; ++i) {
    r.push_back({Name("Label17", i), Label, "Frame1", u"", {3960, 2520 + 360 * i, 75, 240}, small, {.auto_size = true}});
  }
  r.push_back({"cmdRegenerar", CommandButton, "Frame1", u"REGENERAR NUMERO", {1800, 6240, 2175, 615}, small, {}});
  // clang-format on
  return t;
}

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
  numero = round_to_int16(leading_number(txtNumero.text()));
  posicion = -1;
  indice = -1;
  fila = 1;
  while (fila <= 10) {
    const Int16 siguiente_indice = indice + 1;
    const Int16 siguiente_posicion = posicion + 1;
    indice = siguiente_indice;
    posicion = siguiente_posicion;
    Label15.Item(posicion).set_caption(int16_to_text(numero));
    Label14.Item(indice).set_caption(int16_to_text(fila));
    Label& producto = Label17.Item(indice);
    producto.set_caption(int16_to_text(fila * numero));
    cmdGenerar.set_enabled(false);
    txtNumero.set_text(u"");
    txtNumero.set_enabled(false);
    cmdRegenerar.set_enabled(true);
    fila = fila + 1;
  }
}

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
    txtNumero.set_enabled(true);
    txtNumero.set_focus();
    cmdRegenerar.set_enabled(false);
    fila = fila + 1;
  }
}

}  // namespace dos
