#include <gtest/gtest.h>

#include "cinco_model.hpp"

namespace {

using namespace reliability;
using namespace reliability::cinco_model;

TEST(CincoRandom, ShowsOnlyTakenCharactersAfterEveryStep) {
  run_plan(
      "CincoRandom", plan(60, 2000), [] { return Session::open<cinco::Programa>(); },
      [] { return std::make_unique<CincoModel>(); });
}

}  // namespace
