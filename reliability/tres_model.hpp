#pragma once

#include "random_session.hpp"
#include "tres.hpp"

namespace reliability {

namespace tres_model {

// The character at the typed position in upper case, or the message past the end.
class TresModel final : public Model {
 public:
  TresModel() : Model(tres::Programa::form_table()) {}

  std::set<int> allowed_errors(const Action& a) const override {
    // 6: text or position beyond 16 bits; 13: a position that is no number; 5: below 1.
    if (a.kind == Action::Kind::Press && a.target == "cmdGenerar") {
      return {forms::kInvalidArgument, forms::kOverflow, forms::kTypeMismatch};
    }
    return {};
  }

 private:
  void click(const std::string& /*cmdGenerar*/) override {
    const forms::Int16 longitud = forms::narrow_to_int16(forms::text_length(text("txtNumero")));
    const forms::Int16 posicion = forms::parse_int16(text("txtMostrar"));
    if (posicion > longitud) {
      message_box(
          u"El numero de la posicion e mayor a la longitud de la palabra porfabor intente otro "
          u"numero" +
          forms::int16_to_text(posicion));
    } else {
      set_caption("lblMostrado", forms::to_upper(forms::char_at(text("txtNumero"), posicion)));
    }
    set_text("txtMostrar", u"");
    set_focus("txtMostrar");
  }

  std::string check(const Session& s) const override {
    if (s.caption("lblMostrado").size() > 1) return "lblMostrado shows more than a character\n";
    return "";
  }
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<TresModel>();
}

}  // namespace tres_model

}  // namespace reliability
