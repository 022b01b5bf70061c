// Random runs of every program of the registry: on its model where it has one, otherwise on
// the checks that hold for every window. The tests beside this one drive each modelled program
// longer, with openings chosen for it.
#include <gtest/gtest.h>

#include <programs/programs.hpp>
#include <string>

#include "driver.hpp"
#include "models.hpp"

namespace {

using namespace reliability;

class RandomRun : public ::testing::TestWithParam<forms::ProgramEntry> {};

TEST_P(RandomRun, KeepsEveryWindowSound) {
  const forms::ProgramEntry& p = GetParam();
  Mix mix;
  mix.advance = 15;
  mix.under_message_box_percent = 20;
  run_plan(
      "RandomRun." + std::string(p.name), plan(10, 500),
      [&p] { return std::make_unique<HeadlessHost>(p.table(), p.bind); }, model_for(p.name), mix);
}

INSTANTIATE_TEST_SUITE_P(Programs, RandomRun,
                         ::testing::ValuesIn(programs::all().begin(), programs::all().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
