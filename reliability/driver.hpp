#pragma once

// Seeded random runs on the headless host: a simulated user does random things, and after
// every step what the user sees is held to the rules of every window and, where the program has
// one, to its model (oracle.hpp). A failing seed is replayed from its number.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "action.hpp"
#include "oracle.hpp"

namespace reliability {

// How many seeds and steps: the defaults, or RANDOM_SEEDS / RANDOM_STEPS / RANDOM_SEED from
// the environment (RANDOM_SEED runs that one seed only).
struct Plan {
  std::uint64_t first_seed = 1;
  int seeds = 0;
  int steps = 0;
};
Plan plan(int seeds, int steps);

// Weights of the kinds of action; a program with a timer wants more clock.
struct Mix {
  int type = 30, paste = 8, clear = 15, press = 25, tab = 8, click = 8, advance = 5, undo = 4,
      redo = 2;
  std::int64_t max_advance_ms = 3000;
  // Out of 100: how often the clock runs on under a program's own message box.
  int under_message_box_percent = 0;
  // Openings a user would make, one of which (or none) each seed starts with, so that random
  // steps begin from states that a few lucky keys seldom reach.
  std::vector<std::vector<Action>> preludes;
};

// What the runs met, for the record: steps, refused actions, boxes by error number (0 for
// the program's own messages).
struct Tally {
  std::int64_t steps = 0;
  std::int64_t refused = 0;
  std::map<int, std::int64_t> message_boxes;
  std::string summary() const;
};

// Runs one seed: the headless host, its model (an empty factory: none, only the checks that hold
// for every window) and random actions; returns "" or the failure with a replayable account of the
// run.
using HostFactory = std::function<std::unique_ptr<HeadlessHost>()>;
std::string run_seed(const std::string& test_name, std::uint64_t seed, int steps,
                     const HostFactory& open_host, const ModelFactory& make_model, const Mix& mix,
                     Tally& tally);

// Runs a fixed list of actions the same way, with no clock under boxes.
std::string run_script(const std::vector<Action>& script, const HostFactory& open_host,
                       const ModelFactory& make_model, Tally& tally);

// One seed's random actions as run_seed takes them with no model, and the clock run under each
// of the program's own message boxes (by its place among all boxes): a script that replays the
// run anywhere, as same_answers does on both builds.
struct Recording {
  std::vector<Action> actions;
  std::map<std::size_t, std::int64_t> under_message_box;
};
Recording record_seed(std::uint64_t seed, int steps, const HostFactory& open_host, const Mix& mix);

// Runs the plan's seeds, reporting a failure as a test failure and printing the tally.
Tally run_plan(const std::string& test_name, const Plan& plan, const HostFactory& open_host,
               const ModelFactory& make_model, const Mix& mix = {});

// The same for program P, checked against a fresh M in every seed.
template <forms::Program P, class M>
Tally run_plan(const std::string& test_name, const Plan& plan, const Mix& mix = {}) {
  return run_plan(
      test_name, plan, [] { return HeadlessHost::open<P>(); }, [] { return std::make_unique<M>(); },
      mix);
}

}  // namespace reliability
