#include <gtest/gtest.h>

#include "random_session.hpp"
#include "siete.hpp"

namespace {

using namespace reliability;

const char* const kBoxes[] = {"txtUno", "txtDos", "txtTres"};
const char* const kLabels[] = {"lblTexto1", "lblTexto2", "lblTexto3"};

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

  void tick() override {
    forms::Int16 longitud[3];
    for (int i = 0; i < 3; ++i)
      longitud[i] = forms::narrow_to_int16(forms::text_length(text(kBoxes[i])));
    posicion_ = posicion_ + 1;
    for (int i = 0; i < 3; ++i) {
      if (posicion_ <= longitud[i]) {
        set_caption(kLabels[i], forms::to_upper(forms::char_at(text(kBoxes[i]), posicion_)));
      }
    }
    if (posicion_ == longitud[0] && posicion_ == longitud[1] && posicion_ == longitud[2]) {
      message_box(u"FIN DEL PROGRAMA");
      set_interval(0);
    }
  }

  std::string check(const Session& s) const override {
    for (int i = 0; i < 3; ++i) {
      if (s.text(kBoxes[i]).size() > 20) return std::string(kBoxes[i]) + " holds more than 20\n";
      if (s.caption(kLabels[i]).size() > 1) return std::string(kLabels[i]) + " holds more\n";
    }
    return "";
  }

  forms::Int16 posicion_;
};

TEST(SieteRandom, SpellsTheTextsAfterEveryStep) {
  Mix mix;
  mix.advance = 30;
  mix.max_advance_ms = 2000;
  mix.under_box_percent = 40;
  // Texts of one length end together; the others never do.
  const std::vector<std::array<const char16_t*, 3>> texts = {{u"sol", u"mar", u"pez"},
                                                             {u"a", u"b", u"c"},
                                                             {u"ab\rc", u"1234", u"\xD83D\xDE00zz"},
                                                             {u"hola", u"perro", u"sol"},
                                                             {u"", u"", u""}};
  for (const auto& t : texts) {
    mix.preludes.push_back({type_into("txtUno", t[0]), type_into("txtDos", t[1]),
                            type_into("txtTres", t[2]), press("Command1")});
  }
  run_plan(
      "SieteRandom", plan(20, 2000), [] { return Session::open<siete::Programa>(); },
      [] { return std::make_unique<SieteModel>(); }, mix);
}

}  // namespace
