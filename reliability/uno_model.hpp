#pragma once

#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "expected.hpp"
#include "forms/values/values.hpp"
#include "oracle.hpp"
#include "uno.hpp"

namespace reliability {

namespace uno_model {

// Counts every number the user gives, by sign; the frame and its counts after the twentieth.
class UnoModel final : public Model {
 public:
  UnoModel() : Model(uno::Programa::form_table()) {}

  std::set<int> allowed_errors(const Action& a) const override {
    // Only reading a number out of the 16-bit range fails.
    if (a.kind == Action::Kind::Press && a.target == "cmdGuardar") return {forms::kOverflow};
    return {};
  }

 private:
  void load() override { set_shown("fmrDato", false); }

  void click(const std::string& button) override {
    if (button == "Command1") {
      set_caption("lblEntero", expected::decimal(above_));
      set_caption("lblNeutro", expected::decimal(zero_));
      set_caption("lblNegativo", expected::decimal(below_));
      return;
    }
    set_focus("txtNumero");
    const int n = expected::int16(expected::leading(text("txtNumero")));
    ++taken_;
    (n > 0 ? above_ : n < 0 ? below_ : zero_) += 1;
    if (taken_ == 20) {
      set_enabled("txtNumero", false);
      set_enabled("cmdGuardar", false);
      set_shown("fmrDato", true);
    }
    set_text("txtNumero", u"");
  }

  std::string check(const HeadlessHost& s) const override {
    std::string out;
    if (above_ + below_ + zero_ != taken_ || taken_ > 20) out += "counts do not add up\n";
    if (s.visible("fmrDato") != (taken_ == 20)) out += "fmrDato shown before the twentieth\n";
    // The counts, once shown, are the ones taken: what was fed in, counted by the test.
    if (!s.caption("lblEntero").empty() && (s.caption("lblEntero") != expected::decimal(above_) ||
                                            s.caption("lblNegativo") != expected::decimal(below_) ||
                                            s.caption("lblNeutro") != expected::decimal(zero_))) {
      out += "the counts shown are not the ones taken\n";
    }
    return out;
  }

  int taken_ = 0, above_ = 0, below_ = 0, zero_ = 0;
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<UnoModel>();
}

}  // namespace uno_model

}  // namespace reliability
