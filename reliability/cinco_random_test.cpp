/*
 * Runs the form beside its model, sixty seeds of 2000 steps unless the environment overrides.
 */
#include <gtest/gtest.h>

#include "cinco_model.hpp"
#include "driver.hpp"

namespace {

using namespace reliability;
using namespace reliability::cinco_model;

TEST(CincoRandom, ShowsOnlyTakenCharactersAfterEveryStep) {
  run_plan<cinco::Programa, CincoModel>("CincoRandom", plan(60, 2000));
}

}  // namespace
