#pragma once

#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "expected.hpp"
#include "forms/values/values.hpp"
#include "oracle.hpp"
#include "siete.hpp"

namespace reliability {

namespace siete_model {

inline const char* const kBoxes[] = {"txtUno", "txtDos", "txtTres"};
inline const char* const kLabels[] = {"lblTexto1", "lblTexto2", "lblTexto3"};

// At the k-th tick the k-th character of each text long enough, in upper case.
class SieteModel final : public Model {
 public:
  SieteModel() : Model(siete::Programa::form_table()) {}

  std::set<int> allowed_errors(const Action& a) const override {
    // Only the 32768th tick fails.
    if (a.kind == Action::Kind::Advance) return {forms::kOverflow};
    return {};
  }

 private:
  void click(const std::string& /*Command1*/) override { set_interval(500); }

  void tick(const std::string& /*Timer1*/) override {
    int longitud[3];
    for (int i = 0; i < 3; ++i)
      longitud[i] = expected::checked(std::ssize(text(kBoxes[i])));
    posicion_ = expected::checked(posicion_ + 1);
    for (int i = 0; i < 3; ++i) {
      if (posicion_ <= longitud[i]) {
        set_caption(kLabels[i], expected::upper(expected::at(text(kBoxes[i]), posicion_)));
      }
    }
    if (posicion_ == longitud[0] && posicion_ == longitud[1] && posicion_ == longitud[2]) {
      message_box(u"FIN DEL PROGRAMA");
      set_interval(0);
    }
  }

  std::string check(const HeadlessHost& s) const override {
    for (int i = 0; i < 3; ++i) {
      if (s.text(kBoxes[i]).size() > 20) return std::string(kBoxes[i]) + " holds more than 20\n";
      if (s.caption(kLabels[i]).size() > 1) return std::string(kLabels[i]) + " holds more\n";
    }
    return "";
  }

  int posicion_ = 0;
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<SieteModel>();
}

}  // namespace siete_model

}  // namespace reliability
