#include <gtest/gtest.h>

#include "driver.hpp"
#include "seis_model.hpp"

namespace {

using namespace reliability;
using namespace reliability::seis_model;

TEST(SeisRandom, ShowsTwiceTheShownTicksAfterEveryStep) {
  Mix mix;
  mix.advance = 30;
  mix.max_advance_ms = 5000;
  mix.under_message_box_percent = 40;
  for (const char16_t* n : {u"1", u"3", u"5", u"2.5", u"0", u"-4", u"12abc"})
    mix.preludes.push_back({type_into("txtNumero", n), press("cmdMostrar")});
  run_plan<seis::Programa, SeisModel>("SeisRandom", plan(100, 2000), mix);
}

}  // namespace

// Long runs: hours of clock between the user's actions, so that runs go past the 32768th tick
// (error 6, the timer stopped) and the user goes on in the window after it.
TEST(SeisRandom, LongRunsPastThe32768thTickKeepTheWindowGoing) {
  Mix mix;
  mix.advance = 30;
  mix.max_advance_ms = 3'600'000;
  mix.under_message_box_percent = 40;
  mix.preludes.push_back({type_into("txtNumero", u"0"), press("cmdMostrar")});
  mix.preludes.push_back({press("cmdMostrar")});
  const Tally tally = run_plan<seis::Programa, SeisModel>("SeisLongRandom", plan(20, 400), mix);
  EXPECT_GT(tally.message_boxes.count(forms::kOverflow), 0U) << "no run reached an overflow";
}
