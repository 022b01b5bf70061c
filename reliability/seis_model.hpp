#pragma once

#include <memory>
#include <set>
#include <string>

#include "action.hpp"
#include "expected.hpp"
#include "forms/values/values.hpp"
#include "inputs.hpp"
#include "oracle.hpp"
#include "seis.hpp"

namespace reliability {

namespace seis_model {

// The next even number at every tick within the limit read afresh from the box.
class SeisModel final : public Model {
 public:
  SeisModel() : Model(seis::Programa::form_table()) {}

  std::set<int> allowed_errors(const Action& a) const override {
    // Only ticks fail: a limit out of range, the 16384th even number, the 32768th tick.
    if (a.kind == Action::Kind::Advance) return {forms::kOverflow};
    return {};
  }

 private:
  void click(const std::string& /*cmdMostrar*/) override { set_interval(1000); }

  void tick(const std::string& /*Timer1*/) override {
    contador_ = expected::checked(contador_ + 1);
    const Text limit = text("txtNumero");
    const int limite = limit.empty() ? 0 : expected::int16(expected::leading(limit));
    if (contador_ > limite) return;
    par_ = expected::checked(par_ + 2);
    ++shown_;
    set_caption("lblResultado", expected::decimal(par_));
    if (contador_ == limite) {
      message_box(u"SE LLEGO AL LIMITE");
      set_interval(0);
      set_timer_enabled(false);
    }
    click("cmdMostrar");
  }

  // par = 2 x the ticks that showed a number, read off the label.
  std::string check(const HeadlessHost& s) const override {
    const Text expected = shown_ == 0 ? Text() : expected::decimal(2LL * shown_);
    if (s.caption("lblResultado") != expected) return "lblResultado is not 2 x the shown ticks\n";
    return "";
  }

  int contador_ = 0;
  int par_ = 0;
  int shown_ = 0;
};

// For the suites that find a program's model by its name.
inline std::unique_ptr<Model> make() {
  return std::make_unique<SeisModel>();
}

}  // namespace seis_model

}  // namespace reliability
