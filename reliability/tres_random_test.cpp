/*
 * Runs random sessions of tres against TresModel, some starting with both boxes filled.
 */
#include <gtest/gtest.h>

#include "driver.hpp"
#include "tres_model.hpp"

namespace {

using namespace reliability;
using namespace reliability::tres_model;

TEST(TresRandom, ShowsTheCharacterOrTheMessageAfterEveryStep) {
  Mix mix;
  // Position 9 exceeds length 4, so pressing cmdGenerar next brings the message.
  mix.preludes.push_back({type_into("txtNumero", u"hola"), type_into("txtMostrar", u"9")});
  // Position 3 of 4 is the carriage return.
  mix.preludes.push_back({type_into("txtNumero", u"ab\rc"), type_into("txtMostrar", u"3")});
  run_plan<tres::Programa, TresModel>("TresRandom", plan(60, 2000), mix);
}

}  // namespace
