#pragma once

#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "expected.hpp"
#include "forms/values/values.hpp"
#include "oracle.hpp"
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
    const int longitud = expected::checked(std::ssize(text("txtNumero")));
    const int posicion = expected::int16(expected::whole(text("txtMostrar")));
    if (posicion > longitud) {
      message_box(
          u"El numero de la posicion e mayor a la longitud de la palabra porfabor intente otro "
          u"numero" +
          expected::decimal(posicion));
    } else {
      set_caption("lblMostrado", expected::upper(expected::at(text("txtNumero"), posicion)));
    }
    set_text("txtMostrar", u"");
    set_focus("txtMostrar");
  }

  std::string check(const HeadlessHost& s) const override {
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
