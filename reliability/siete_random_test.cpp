#include <gtest/gtest.h>

#include "driver.hpp"
#include "siete_model.hpp"

namespace {

using namespace reliability;
using namespace reliability::siete_model;

TEST(SieteRandom, SpellsTheTextsAfterEveryStep) {
  Mix mix;
  mix.advance = 30;
  mix.max_advance_ms = 2000;
  mix.under_message_box_percent = 40;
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
  run_plan<siete::Programa, SieteModel>("SieteRandom", plan(100, 2000), mix);
}

}  // namespace

// Long runs: hours of clock between the user's actions, so that runs go past the 32768th tick
// (error 6, the timer stopped) and the user goes on in the window after it.
TEST(SieteRandom, LongRunsPastThe32768thTickKeepTheWindowGoing) {
  Mix mix;
  mix.advance = 30;
  mix.max_advance_ms = 3'600'000;
  mix.under_message_box_percent = 40;
  mix.preludes.push_back({press("Command1")});
  const Tally tally = run_plan<siete::Programa, SieteModel>("SieteLongRandom", plan(20, 400), mix);
  EXPECT_GT(tally.message_boxes.count(forms::kOverflow), 0U) << "no run reached an overflow";
}
