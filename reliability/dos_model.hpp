#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "dos.hpp"
#include "expected.hpp"
#include "forms/values/values.hpp"
#include "oracle.hpp"

namespace reliability {

namespace dos_model {

inline std::string element(const char* array, int i) {
  return std::string(array) + "(" + std::to_string(i) + ")";
}

// The table of the number taken, row by row, until a product leaves the 16-bit range.
class DosModel final : public Model {
 public:
  DosModel() : Model(dos::Programa::form_table()) {}

  std::set<int> allowed_errors(const Action& a) const override {
    if (a.kind == Action::Kind::Press && a.target == "cmdGenerar") return {forms::kOverflow};
    return {};
  }

 private:
  void load() override { set_enabled("cmdRegenerar", false); }

  void click(const std::string& button) override {
    if (button == "cmdGenerar") {
      const int numero = expected::int16(expected::leading(text("txtNumero")));
      for (int fila = 1; fila <= 10; ++fila) {
        set_caption(element("Label15", fila - 1), expected::decimal(numero));
        set_caption(element("Label14", fila - 1), expected::decimal(fila));
        set_caption(element("Label17", fila - 1),
                    expected::decimal(expected::checked(numero * fila)));
        set_enabled("cmdGenerar", false);
        set_text("txtNumero", u"");
        set_enabled("txtNumero", false);
        set_enabled("cmdRegenerar", true);
      }
      return;
    }
    for (int fila = 1; fila <= 10; ++fila) {
      for (const char* array : {"Label15", "Label14", "Label17"})
        set_caption(element(array, fila - 1), u"");
      set_enabled("cmdGenerar", true);
      set_enabled("txtNumero", true);
      set_focus("txtNumero");
      set_enabled("cmdRegenerar", false);
    }
  }

  // Every filled row reads n x r = product, r being the row's multiplier; read off the screen.
  std::string check(const HeadlessHost& s) const override {
    for (int i = 0; i < 10; ++i) {
      const Text product = s.caption(element("Label17", i));
      if (product.empty()) continue;
      const double n = expected::whole(s.caption(element("Label15", i)));
      const double r = expected::whole(s.caption(element("Label14", i)));
      if (r != i + 1 || n * r != expected::whole(product)) {
        return "row " + std::to_string(i) + " does not read n x r = product\n";
      }
    }
    return "";
  }
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<DosModel>();
}

}  // namespace dos_model

}  // namespace reliability
