/*
 * Checks form against model through 25 seeds of 2000 steps, the defaults without environment
 * overrides.
 */
#include <gtest/gtest.h>

#include "dos_model.hpp"
#include "driver.hpp"

namespace {

using namespace reliability;
using namespace reliability::dos_model;

TEST(DosRandom, EveryFilledRowIsAProductAfterEveryStep) {
  run_plan<dos::Programa, DosModel>("DosRandom", plan(25, 2000));
}

}  // namespace
