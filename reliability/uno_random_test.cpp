#include <gtest/gtest.h>

#include "driver.hpp"
#include "uno_model.hpp"

namespace {

using namespace reliability;
using namespace reliability::uno_model;

TEST(UnoRandom, CountsMatchWhatWasTakenAfterEveryStep) {
  // Twenty presses end the input, so many short seeds reach more states than a few long ones.
  Mix mix;
  mix.press = 4;
  run_plan<uno::Programa, UnoModel>("UnoRandom", plan(100, 2000), mix);
}

}  // namespace
