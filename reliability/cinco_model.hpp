#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "cinco.hpp"
#include "forms/values/values.hpp"
#include "oracle.hpp"

namespace reliability {

namespace cinco_model {

inline bool skipped(char16_t c) {
  return Text(u"e EfFpPmM").find(c) != Text::npos;
}

inline std::string element(int i) {
  return "Label2(" + std::to_string(i) + ")";
}

// Up to ten characters from the odd positions, skipping blanks and e, f, p, m.
class CincoModel final : public Model {
 public:
  CincoModel() : Model(cinco::Programa::form_table()) {}

  // MaxLength 40 keeps every counter far from its range: no error at all.
  std::set<int> allowed_errors(const Action& /*a*/) const override { return {}; }

 private:
  void load() override { set_shown("cmdMostrar", false); }

  void click(const std::string& button) override {
    if (button != "Command1") return;
    const Text t = text("txtTexto");
    int contador = -1;
    for (std::size_t i = 0; i < t.size(); i += 2) {
      if (skipped(t[i])) continue;
      ++contador;
      if (contador < 10) set_caption(element(contador), Text(1, t[i]));
    }
    set_text("txtTexto", u"");
    set_focus("txtTexto");
  }

  // Read off the screen: every label holds one character that is not a skipped one.
  std::string check(const HeadlessHost& s) const override {
    if (s.text("txtTexto").size() > 40) return "txtTexto holds more than 40 characters\n";
    for (int i = 0; i < 10; ++i) {
      const Text c = s.caption(element(i));
      if (!c.empty() && (c.size() != 1 || skipped(c[0]))) return element(i) + " is no taken one\n";
    }
    return "";
  }
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<CincoModel>();
}

}  // namespace cinco_model

}  // namespace reliability
