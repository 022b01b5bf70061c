#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "cuatro.hpp"
#include "expected.hpp"
#include "forms/values/values.hpp"
#include "oracle.hpp"

namespace reliability {

namespace cuatro_model {

// Twice the number in txtValor as the limit of txtTexto; its last five characters on a press.
class CuatroModel final : public Model {
 public:
  CuatroModel() : Model(cuatro::Programa::form_table()) {}

  std::set<int> allowed_errors(const Action& a) const override {
    using Kind = Action::Kind;
    switch (a.kind) {
      case Kind::Type:
      case Kind::Paste:
      case Kind::Clear:
      case Kind::Undo:
      case Kind::Redo:
        // An edit of txtValor: no number (13), beyond the range (6), a negative limit (5).
        return {forms::kTypeMismatch, forms::kOverflow, forms::kInvalidArgument};
      case Kind::Press:
        // A text of 1 to 4 characters (5), longer than 32767 or exactly 32767 (6).
        if (a.target == "cmdOtro") return {forms::kInvalidArgument, forms::kOverflow};
        return {};
      default:
        return {};
    }
  }

 private:
  void load() override { set_shown("cmdmostrar", false); }

  void change(const std::string& box) override {
    if (box != "txtValor") return;
    if (text("txtValor").empty()) {
      set_caption("lblTamaño", u"0");
      return;
    }
    const double twice = expected::twice(expected::whole(text("txtValor")));
    set_caption("lblTamaño", expected::number(twice));
    set_max_length("txtTexto", static_cast<std::int32_t>(expected::int32(twice)));
  }

  void click(const std::string& button) override {
    if (button != "cmdOtro") return;
    last_five();
    set_text("txtValor", u"");
    set_text("txtTexto", u"");
    set_focus("txtValor");
  }

  void last_five() {
    // The characters at n - 4 .. n, the first below 1 (error 5) for a text of 1 to 4; then the
    // position steps once past n, which overflows for n = 32767.
    const int n = expected::checked(std::ssize(text("txtTexto")));
    if (n == 0) return;
    for (int k = 0; k < 5; ++k)
      set_caption("Label6(" + std::to_string(k) + ")", expected::at(text("txtTexto"), n - 4 + k));
    expected::checked(n + 1);
  }

  std::string check(const HeadlessHost& s) const override {
    for (int i = 0; i < 5; ++i) {
      if (s.caption("Label6(" + std::to_string(i) + ")").size() > 1) return "Label6 holds more\n";
    }
    return "";
  }
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<CuatroModel>();
}

}  // namespace cuatro_model

}  // namespace reliability
