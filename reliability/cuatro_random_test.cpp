/*
 * Holds the form to its model step by step, for 60 seeds unless the environment overrides.
 */
#include <gtest/gtest.h>

#include "cuatro_model.hpp"
#include "driver.hpp"

namespace {

using namespace reliability;
using namespace reliability::cuatro_model;

TEST(CuatroRandom, ShowsTheLastFiveAndKeepsTheLimitAfterEveryStep) {
  run_plan<cuatro::Programa, CuatroModel>("CuatroRandom", plan(60, 2000));
}

}  // namespace
