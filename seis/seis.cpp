#include "seis.hpp"

namespace seis {

using namespace forms;

FormTable Programa::form_table() {
  // clang-format off
  using enum Kind;
  const Font titulo = sans(13.5, kBold);
  const Text guiones(14, u'-');
  FormTable t{.caption = u"Form1", .width = 7320, .height = 2655};
  auto& r = t.rows;
  r.push_back({"Label1", Label, "Form1", u"INGRESE UN NUMERO ENTERO", {120, 240, 4710, 360}, titulo, {.auto_size = true}});
  r.push_back({"txtNumero", TextBox, "Form1", u"", {5880, 240, 1215, 495}, sans(12, kBold), {}});
  r.push_back({"Label2", Label, "Form1", u"VALORES NUMERICO PARES", {240, 840, 4290, 360}, titulo, {.auto_size = true}});
  r.push_back({"lblResultado", Label, "Form1", u"", {5880, 840, 1215, 495}, sans(12, kBold), {}});
  r.push_back({"Label4", Label, "Form1", guiones, {5040, 360, 630, 195}, {}, {.auto_size = true}});
  r.push_back({"Label5", Label, "Form1", guiones, {5040, 960, 630, 195}, {}, {.auto_size = true}});
  r.push_back({"cmdMostrar", CommandButton, "Form1", u"MOSTRAR NUMERO", {2040, 1680, 3375, 735}, titulo, {}});
  // Stored with Interval 0 and Enabled true: silent until the first press.
  r.push_back({"Timer1", Timer, "Form1", u"", {}, {}, {}});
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
  contador = contador + 1;
  if (compare_text(txtNumero.text(), u"") != 0) {
    limite = round_to_int16(leading_number(txtNumero.text()));
  } else {
    limite = 0;
  }
  if (contador > limite) return;
  par = par + 2;
  lblResultado.set_caption(int16_to_text(par));
  if (contador == limite) {
    form.message_box(u"SE LLEGO AL LIMITE");
    Timer1.set_interval(0);
    Timer1.set_timer_enabled(false);
  }
  // The nested Click sets the same Interval again, which keeps the cadence.
  cmdMostrar.set_value(true);
}

}  // namespace seis
