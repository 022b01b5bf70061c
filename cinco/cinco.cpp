/*
 * Takes the characters at odd positions of a text box, drops those in a fixed list and shows the
 * first ten left in a row of labels. The visible button resets the counter and presses a hidden
 * one, whose handler does the work. The counter is shared between the handlers and must be -1
 * before each pass.
 */
#include "cinco.hpp"

#include <array>

namespace cinco {

using namespace forms;

namespace {

// Compared one by one, in this order, exactly.
constexpr std::array<const char16_t*, 9> kSaltados = {u"e", u" ", u"E", u"f", u"F",
                                                      u"p", u"P", u"m", u"M"};

bool saltado(const Text& caracter) {
  for (const char16_t* s : kSaltados) {
    if (compare_text(caracter, s) == 0) return true;
  }
  return false;
}

}  // namespace

FormTable Programa::form_table() {
  const Font grande = sans(13.5, kBold);
  const Font normal = sans(12, kBold);
  Font rayada = normal;
  rayada.underline = true;
  const TextBox::Options cuarenta{.multi_line = true, .max_length = 40};
  const Label::Options grows{.auto_size = true};
  const Label::Options centrada{.alignment = Alignment::Center, .auto_size = true};
  FormTable t{.caption = u"Ejercicio 5", .width = 6330, .height = 4575};
  auto& r = t.rows;
  // clang-format off
  r = {
    label("Label1", "Form1", u"INGRESE TEXTO", {1920, 240, 2160, 300}, normal, grows),
    text_box("txtTexto", "Form1", u"", {120, 720, 6135, 615}, normal, cuarenta),
  };
  // Lower row from the right, then the upper row from the right.
  for (int i = 0; i < 10; ++i) {
    // Index 0 is the rightmost label of the lower row and 5 that of the upper one: i = 7 gives
    // column 2, so x = 5205 - 2160 = 3045 and y = 2640.
    const int columna = i < 5 ? i : i - 5;
    const Place at{5205 - 1080 * columna, i < 5 ? 3120 : 2640, 135, 360};
    r.push_back(label(Name("Label2", i), "Form1", u"", at, grande, centrada));
  }
  r.insert(r.end(), {
    label("Label3", "Form1", u"LOS CARACTERES IMPARES SON", {1080, 1800, 4320, 300}, rayada, grows),
    button("cmdMostrar", "Form1", u"", {240, 3720, 375, 495}, grande),
    button("Command1", "Form1", u"MOSTRAR DATOS", {1320, 3600, 3615, 855}, grande),
  });
  // clang-format on
  return t;
}

Programa::Programa(Form& form)
    : txtTexto(form.text_box("txtTexto")),
      Label2(form.labels("Label2")),
      cmdMostrar(form.button("cmdMostrar")),
      Command1(form.button("Command1")) {
  form.on_load([this] { Form_Load(); });
  Command1.on_click([this] { Command1_Click(); });
  cmdMostrar.on_click([this] { cmdMostrar_Click(); });
}

void Programa::Form_Load() {
  contador = -1;
  cmdMostrar.set_visible(false);
}

void Programa::Command1_Click() {
  contador = -1;
  cmdMostrar.set_value(true);
}

void Programa::cmdMostrar_Click() {
  longitud = narrow_to_int16(text_length(txtTexto.text()));
  const Int16 ultima = longitud;
  for (posicion = 1; posicion <= ultima; posicion = posicion + 1) {
    // Positions count from 1, so "HOLA" yields H and L, which go to labels 0 and 1.
    if (posicion.value() % 2 == 0) continue;
    caracter = char_at(txtTexto.text(), posicion);
    if (saltado(caracter)) continue;
    // Advances only for a character that is kept, so skipped ones leave no gap between labels.
    contador = contador + 1;
    // Characters past the tenth are counted and shown nowhere.
    if (contador < 10) Label2.Item(contador).set_caption(caracter);
  }
  // Cleared only after the loop, which reads the box again at each position.
  txtTexto.set_text(u"");
  txtTexto.set_focus();
}

}  // namespace cinco
