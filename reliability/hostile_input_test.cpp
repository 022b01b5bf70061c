#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "cinco_model.hpp"
#include "cuatro_model.hpp"
#include "dos_model.hpp"
#include "ocho_model.hpp"
#include "seis_model.hpp"
#include "siete_model.hpp"
#include "tres_model.hpp"
#include "uno_model.hpp"

namespace {

using namespace reliability;
using Kind = Action::Kind;

struct Input {
  const char* name;
  Text text;
  bool paste;  // too long to type key by key
};

Text repeated(const Text& piece, std::size_t length) {
  Text out;
  while (out.size() < length)
    out += piece;
  out.resize(length);
  return out;
}

// The one table of hostile inputs, tried in every box of every program.
const std::vector<Input>& inputs() {
  static const std::vector<Input> table = {
      {"1 MB of digits", repeated(u"1234567890", 1 << 20), true},
      {"32767 characters", Text(32767, u'a'), true},
      {"32768 characters", Text(32768, u'a'), true},
      {"lone high surrogate", u"\xD800", false},
      {"lone low surrogate", u"a\xDC00", false},
      {"emoji", u"\xD83D\xDE00\xD83D\xDC4D", false},
      {"right-to-left", u"\x202E\x05E9\x05DC\x05D5\x05DD 12", false},
      {"NUL", Text(1, u'\0') + u"7", false},
      {"control characters", u"\x01\x07\x08\x1B\x7F\x85", false},
      {"1e308", u"1e308", false},
      {"1e309", u"1e309", false},
      {"nan", u"nan", false},
      {"inf", u"inf", false},
      {"0x10", u"0x10", false},
      {"Arabic-Indic digits", u"\x0661\x0662\x0663", false},
      {"  7  ", u"  7  ", false},
      {"+", u"+", false},
      {"-", u"-", false},
      {".", u".", false},
      {"1e", u"1e", false},
      {"1e-400", u"1e-400", false},
  };
  return table;
}

struct Program {
  const char* name;
  SessionFactory open;
  ModelFactory model;
  std::vector<std::string> boxes;
  std::vector<std::string> buttons;  // the ones the user can press, in the order tried
};

void PrintTo(const Program& p, std::ostream* os) {
  *os << p.name;
}

template <class P, class M>
Program program(const char* name, std::vector<std::string> boxes,
                std::vector<std::string> buttons) {
  return {name, [] { return Session::open<P>(); }, [] { return std::make_unique<M>(); },
          std::move(boxes), std::move(buttons)};
}

std::string outcome(const Tally& tally) {
  std::string out;
  for (const auto& [error, count] : tally.boxes) {
    if (!out.empty()) out += ", ";
    out += error == 0 ? "message" : "error " + std::to_string(error);
  }
  return out.empty() ? "value" : out;
}

class HostileInput : public ::testing::TestWithParam<Program> {};

// Each input, typed or pasted into each box and then acted on with every button and a few
// seconds of clock: what the user then sees is what the model says (a value, a refusal by
// MaxLength, or a reported run-time error the program allows), and nothing takes long.
TEST_P(HostileInput, HasADefinedOutcomeInEveryBox) {
  const Program& p = GetParam();
  for (const std::string& box : p.boxes) {
    for (const Input& input : inputs()) {
      SCOPED_TRACE(box + " <- " + input.name);
      std::vector<Action> script = {{Kind::ClickInto, box, {}, 0}};
      script.push_back({input.paste ? Kind::Paste : Kind::Type, {}, input.text, 0});
      for (const std::string& button : p.buttons)
        script.push_back(press(button));
      script.push_back({Kind::Advance, {}, {}, 3000});
      Tally tally;
      const auto start = std::chrono::steady_clock::now();
      const std::string failure = run_script(script, p.open, p.model, tally);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      EXPECT_EQ(failure, "");
      EXPECT_LT(ms, 10000) << "took " << ms << " ms";
      std::cout << p.name << " | " << box << " | " << input.name << " | " << outcome(tally)
                << (tally.refused > 0 ? " (some refused)" : "") << " | " << ms << " ms\n";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HostileInput,
    ::testing::Values(
        program<uno::Programa, uno_model::UnoModel>("uno", {"txtNumero"}, {"cmdGuardar"}),
        program<dos::Programa, dos_model::DosModel>("dos", {"txtNumero"},
                                                    {"cmdGenerar", "cmdRegenerar"}),
        program<tres::Programa, tres_model::TresModel>("tres", {"txtNumero", "txtMostrar"},
                                                       {"cmdGenerar"}),
        program<cuatro::Programa, cuatro_model::CuatroModel>("cuatro", {"txtValor", "txtTexto"},
                                                             {"cmdOtro"}),
        program<cinco::Programa, cinco_model::CincoModel>("cinco", {"txtTexto"}, {"Command1"}),
        program<seis::Programa, seis_model::SeisModel>("seis", {"txtNumero"}, {"cmdMostrar"}),
        program<siete::Programa, siete_model::SieteModel>("siete", {"txtUno", "txtDos", "txtTres"},
                                                          {"Command1"}),
        program<ocho::Programa, ocho_model::OchoModel>("ocho", {"txtNumero"}, {"Command1"})),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
