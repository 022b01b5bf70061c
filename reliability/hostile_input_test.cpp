// The hostile-input table tried in every box of every program: each input typed or pasted,
// then every button pressed and a few seconds of clock.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <programs/programs.hpp>
#include <string>
#include <vector>

#include "driver.hpp"
#include "inputs.hpp"
#include "models.hpp"

namespace {

using namespace reliability;
using Kind = Action::Kind;

// What the user met: each run-time error and whether a message of the program's own came, in
// one line ("value" for neither).
std::string outcome(const std::vector<forms::headless::MessageBox>& shown) {
  std::map<int, bool> met;
  for (const auto& box : shown)
    met[box.error] = true;
  std::string out;
  for (const auto& [error, _] : met) {
    if (!out.empty()) out += ", ";
    out += error == 0 ? "message" : "error " + std::to_string(error);
  }
  return out.empty() ? "value" : out;
}

// What each input comes to in each box, from the programs' rules, written by hand: the default
// for the box, then the inputs that differ. Number boxes: a number out of the 16-bit range is
// error 6; a text that begins with no number counts as 0, where the whole text must be a number
// it is error 13. cuatro reads its value box at every key, so a typed text meets what its
// beginnings meet. cinco and siete meet nothing: their limits keep every text short.
struct Outcomes {
  std::string otherwise;
  std::map<std::string, std::string> by_input;
};

const std::map<std::string, Outcomes>& outcomes() {
  const std::map<std::string, std::string> out_of_range = {{"1 MB of digits", "error 6"},
                                                           {"1e308", "error 6"},
                                                           {"1e309", "error 6"},
                                                           {"1073741824", "error 6"},
                                                           {"20 nines", "error 6"}};
  const auto with = [](std::map<std::string, std::string> base,
                       const std::map<std::string, std::string>& more) {
    for (const auto& [input, result] : more)
      base[input] = result;
    return base;
  };
  static const std::map<std::string, Outcomes> table = {
      {"uno/txtNumero", {"value", out_of_range}},
      {"dos/txtNumero", {"value", out_of_range}},
      // With the position box empty every press is error 13, unless the text is too long.
      {"tres/txtNumero",
       {"error 13", {{"1 MB of digits", "error 6"}, {"32768 characters", "error 6"}}}},
      // The text box empty: a position of 1 or more is past its end, 0 or below is error 5.
      {"tres/txtMostrar",
       {"error 13", with(out_of_range, {{"  7  ", "message"},
                                        {"tab 5", "message"},
                                        {"1e-400", "error 5"},
                                        {"-0.2", "error 5"}})}},
      {"cuatro/txtValor",
       {"error 13",
        {{"1 MB of digits", "error 6"},
         {"1e308", "error 6, error 13"},
         {"1e309", "error 6, error 13"},
         {"1073741824", "error 6"},
         {"20 nines", "error 6"}}}},
      // The last five characters: error 5 for a text of 1 to 4, error 6 past 32766.
      {"cuatro/txtTexto",
       {"error 5",
        {{"1 MB of digits", "error 6"},
         {"32767 characters", "error 6"},
         {"32768 characters", "error 6"},
         {"right-to-left", "value"},
         {"control characters", "value"},
         {"1e308", "value"},
         {"1e309", "value"},
         {"  7  ", "value"},
         {"1e-400", "value"},
         {"1073741824", "value"},
         {"20 nines", "value"}}}},
      {"cinco/txtTexto", {"value", {}}},
      // Three seconds: three ticks, so only a limit of 1 or 2 (or 3) brings the message.
      {"seis/txtNumero", {"value", with(out_of_range, {{"1e", "message"}})}},
      {"siete/txtUno", {"value", {}}},
      {"siete/txtDos", {"value", {}}},
      {"siete/txtTres", {"value", {}}},
      {"ocho/txtNumero", {"message", out_of_range}},
  };
  return table;
}

// What the user then sees, where it shows the value taken: after a button or after the clock,
// a control's caption or ("") the last message.
struct Seen {
  std::string after;
  std::string control;
  Text text;
};

const std::map<std::string, std::vector<Seen>>& seen() {
  const Text past_the_end =
      u"El numero de la posicion e mayor a la longitud de la palabra porfabor intente otro numero";
  static const std::map<std::string, std::vector<Seen>> table = {
      {"dos/txtNumero/  7  ",
       {{"cmdGenerar", "Label15(0)", u"7"}, {"cmdGenerar", "Label17(9)", u"70"}}},
      {"dos/txtNumero/tab 5", {{"cmdGenerar", "Label15(0)", u"5"}}},
      {"dos/txtNumero/1e", {{"cmdGenerar", "Label15(0)", u"1"}}},
      {"dos/txtNumero/1e-400", {{"cmdGenerar", "Label15(0)", u"0"}}},
      {"dos/txtNumero/-0.2", {{"cmdGenerar", "Label15(0)", u"0"}}},
      {"dos/txtNumero/nan", {{"cmdGenerar", "Label15(0)", u"0"}}},
      {"dos/txtNumero/0x10", {{"cmdGenerar", "Label15(0)", u"0"}}},
      {"dos/txtNumero/NUL", {{"cmdGenerar", "Label15(0)", u"0"}}},
      {"tres/txtMostrar/  7  ", {{"cmdGenerar", "", past_the_end + u"7"}}},
      {"tres/txtMostrar/tab 5", {{"cmdGenerar", "", past_the_end + u"5"}}},
      {"cuatro/txtTexto/1e308", {{"cmdOtro", "Label6(0)", u"1"}, {"cmdOtro", "Label6(4)", u"8"}}},
      // The labels are written before the position steps past 32767.
      {"cuatro/txtTexto/32767 characters", {{"cmdOtro", "Label6(4)", u"a"}}},
      {"seis/txtNumero/  7  ", {{"clock", "lblResultado", u"6"}}},
      {"seis/txtNumero/1e",
       {{"clock", "lblResultado", u"2"}, {"clock", "", u"SE LLEGO AL LIMITE"}}},
      {"ocho/txtNumero/  7  ", {{"Command1", "", u"si es primo"}}},
      {"ocho/txtNumero/tab 5", {{"Command1", "", u"si es primo"}}},
      {"ocho/txtNumero/1e", {{"Command1", "", u"no es primo"}}},
      {"ocho/txtNumero/0x10", {{"Command1", "", u"no es primo"}}},
  };
  return table;
}

class HostileInput : public ::testing::TestWithParam<forms::ProgramEntry> {
 protected:
  std::vector<std::string> text_boxes() const {
    return programs::controls<forms::TextBox>(GetParam().table());
  }
  std::vector<std::string> buttons() const {
    return programs::controls<forms::CommandButton>(GetParam().table());
  }
};

// Each input, typed or pasted into each box: the box holds what its limit lets in, and after
// every button and three seconds of clock the user has met what the table above says, and sees
// the value taken where the program shows it.
TEST_P(HostileInput, GivesTheOutcomeItsProgramDefines) {
  const forms::ProgramEntry& p = GetParam();
  const std::string program(p.name);
  int tried = 0;
  for (const std::string& box : text_boxes()) {
    const auto expected = outcomes().find(program + "/" + box);
    if (expected == outcomes().end()) continue;
    for (const Input& input : hostile_inputs()) {
      SCOPED_TRACE(box + " <- " + input.name);
      const auto checks = seen().find(program + "/" + box + "/" + input.name);
      const auto look = [&](const std::string& moment, const forms::headless::HeadlessHost& s) {
        if (checks == seen().end()) return;
        for (const Seen& check : checks->second) {
          if (check.after != moment) continue;
          const auto messages = s.messages();
          const Text shown = !check.control.empty() ? s.caption(check.control)
                             : messages.empty()     ? Text(u"(no message)")
                                                    : messages.back();
          EXPECT_EQ(forms::to_utf8(shown), forms::to_utf8(check.text))
              << check.control << " after " << moment;
        }
      };
      forms::headless::HeadlessHost s(p.table(), p.bind);
      ASSERT_TRUE(s.click_into(box));
      const std::int32_t limit = s.form().text_box(box).max_length();
      input.paste ? s.paste(input.text) : s.type(input.text);
      const Text held =
          limit > 0 ? input.text.substr(0, static_cast<std::size_t>(limit)) : input.text;
      EXPECT_EQ(s.text(box).size(), held.size());
      EXPECT_TRUE(s.text(box) == held) << "the box does not hold what its limit lets in";
      for (const std::string& button : buttons()) {
        s.press(button);
        look(button, s);
      }
      s.advance(3000);
      look("clock", s);
      const auto by_input = expected->second.by_input.find(input.name);
      EXPECT_EQ(outcome(s.message_boxes()), by_input != expected->second.by_input.end()
                                                ? by_input->second
                                                : expected->second.otherwise);
      ++tried;
    }
  }
  if (tried == 0) std::cout << program << ": no outcomes written down, only the model's checks\n";
}

// The same inputs against the program's model, where it has one: what the user then sees is
// what the model says, the action was taken or refused as it says, every run-time error is one
// the program allows at that step, and nothing takes long.
TEST_P(HostileInput, HasADefinedOutcomeInEveryBox) {
  const forms::ProgramEntry& p = GetParam();
  const ModelFactory model = model_for(p.name);
  const HostFactory open = [&p] { return std::make_unique<HeadlessHost>(p.table(), p.bind); };
  for (const std::string& box : text_boxes()) {
    for (const Input& input : hostile_inputs()) {
      SCOPED_TRACE(box + " <- " + input.name);
      std::vector<Action> script = {{Kind::ClickInto, box, {}, 0}};
      script.push_back({input.paste ? Kind::Paste : Kind::Type, {}, input.text, 0});
      for (const std::string& button : buttons())
        script.push_back(press(button));
      script.push_back({Kind::Advance, {}, {}, 3000});
      Tally tally;
      const auto start = std::chrono::steady_clock::now();
      const std::string failure = run_script(script, open, model, tally);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      EXPECT_EQ(failure, "");
      EXPECT_LT(ms, 10000) << "took " << ms << " ms";
      std::cout << p.name << " | " << box << " | " << input.name << " | " << tally.summary()
                << " | " << ms << " ms\n";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, HostileInput,
                         ::testing::ValuesIn(programs::all().begin(), programs::all().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
