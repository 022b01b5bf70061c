/*
 * Pairs the ocho program with OchoModel for random runs set by plan(60, 2000).
 */
#include <gtest/gtest.h>

#include "driver.hpp"
#include "ocho_model.hpp"

namespace {

using namespace reliability;
using namespace reliability::ocho_model;

TEST(OchoRandom, AnswersEveryPressAfterEveryStep) {
  run_plan<ocho::Programa, OchoModel>("OchoRandom", plan(60, 2000));
}

}  // namespace
