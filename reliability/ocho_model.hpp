#pragma once

#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "expected.hpp"
#include "forms/values/errors.hpp"
#include "ocho.hpp"
#include "oracle.hpp"

namespace reliability {

namespace ocho_model {

inline bool prime(int n) {
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// A verdict box for every press, then the box empty and focused.
class OchoModel final : public Model {
 public:
  OchoModel() : Model(ocho::Programa::form_table()) {}

  std::set<int> allowed_errors(const Action& a) const override {
    if (a.kind == Action::Kind::Press && a.target == "Command1") return {forms::kOverflow};
    return {};
  }

 private:
  void click(const std::string& /*Command1*/) override {
    const int numero = expected::int16(expected::leading(text("txtNumero")));
    message_box(prime(numero) ? u"si es primo" : u"no es primo");
    set_text("txtNumero", u"");
    set_focus("txtNumero");
  }

  std::string check(const HeadlessHost& /*s*/) const override { return ""; }
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<OchoModel>();
}

}  // namespace ocho_model

}  // namespace reliability
