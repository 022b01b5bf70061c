/*
 * Builds the form as a table, binds its controls by name and, on a click, shows one character of
 * the typed text in upper case. The names in the table and in the constructor must stay equal, as
 * they are the only link between the two.
 */
#include "tres.hpp"

namespace tres {

using namespace forms;

FormTable Programa::form_table() {
  const Font big = sans(18, kBold);
  const Font bold = sans(13.5, kBold);
  const Font heading = sans(12, kBold);
  const Label::Options grows{.auto_size = true};
  const Label::Options centred{.alignment = Alignment::Center};
  FormTable t{.caption = u"Ejercicio 3", .width = 6900, .height = 3435};
  // clang-format off
  t.rows = {
    frame("Frame1", "Form1", u"", {0, 0, 6735, 3375}),
    label("Label1", "Frame1", u"TEXTO", {240, 360, 1080, 360}, bold, grows),
    text_box("txtNumero", "Frame1", u"", {1440, 240, 5175, 615}, sans(12), {.multi_line = true}),
    label("Label2", "Frame1", u"NUMERO A MOSTRAR", {240, 1080, 2805, 300}, heading, grows),
    text_box("txtMostrar", "Frame1", u"", {5640, 960, 855, 615}, bold),
    label("Label3", "Frame1", Text(44, u'-'), {3360, 1200, 1980, 195}, {}, grows),
    label("Label4", "Frame1", u"El numero Ingresado Es:", {240, 1800, 3495, 360}, bold, grows),
    label("lblMostrado", "Frame1", u"", {5400, 1800, 1095, 495}, big, centred),
    button("cmdGenerar", "Frame1", u"GENERAR DATO", {2040, 2400, 3375, 735}, big),
    label("Label5", "Frame1", Text(28, u'-'), {3960, 1920, 1260, 195}, {}, grows),
  };
  // clang-format on
  return t;
}

// The click handler keeps `this`, so the object must stay at its address while the form can still
// raise clicks.
Programa::Programa(Form& form)
    : form(form),
      txtNumero(form.text_box("txtNumero")),
      txtMostrar(form.text_box("txtMostrar")),
      lblMostrado(form.label("lblMostrado")),
      cmdGenerar(form.button("cmdGenerar")) {
  cmdGenerar.on_click([this] { cmdGenerar_Click(); });
}

// Length and position are both converted before anything on the form changes, so a failed
// conversion leaves the form as it was.
void Programa::cmdGenerar_Click() {
  longitud = narrow_to_int16(text_length(txtNumero.text()));
  posicion = parse_int16(txtMostrar.text());
  // With "hola" the length is 4: position 5 gives the message ending in 5, position 4 shows A.
  if (posicion > longitud) {
    form.message_box(concat_text(
        u"El numero de la posicion e mayor a la longitud de la palabra porfabor intente otro "
        u"numero",
        int16_to_text(posicion)));
    txtMostrar.set_text(u"");
    txtMostrar.set_focus();
  }
  if (posicion <= longitud) {
    // Zero and negative positions also come this way; char_at raises error 5 for them before the
    // caption is set or the box emptied.
    lblMostrado.set_caption(to_upper(char_at(txtNumero.text(), posicion)));
    txtMostrar.set_text(u"");
    txtMostrar.set_focus();
  }
}

}  // namespace tres
