/*
 * Simulates a user on a headless window from a seeded generator and reports the first step at
 * which the window departs from its model or from the general rules. run_plan calls run_seed for
 * consecutive seeds; run_seed opens a fresh host and model, draws actions one by one and passes
 * them to take_step, which is also what run_script uses for a fixed list. A failure travels back
 * up as text, and an empty string means that nothing differed. The order of random draws is part
 * of a seed's meaning, so adding, dropping or moving a draw changes the run that a seed stands
 * for.
 */
#include "driver.hpp"

#include "inputs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace reliability {

using forms::headless::MessageBox;

namespace {

// Unset and empty both count as not given. strtoll reads a leading decimal number, so a value that
// starts with none gives 0, not nullopt.
std::optional<long long> env_number(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::strtoll(value, nullptr, 10);
}

}  // namespace

Plan plan(int seeds, int steps) {
  Plan p{1, seeds, steps};
  if (const auto n = env_number("RANDOM_SEEDS")) p.seeds = static_cast<int>(*n);
  if (const auto n = env_number("RANDOM_STEPS")) p.steps = static_cast<int>(*n);
  // Read last, so that a single seed overrides RANDOM_SEEDS; RANDOM_STEPS still applies to it.
  if (const auto n = env_number("RANDOM_SEED")) {
    p.first_seed = static_cast<std::uint64_t>(*n);
    p.seeds = 1;
  }
  return p;
}

namespace {

// The source of randomness for a run. Two of them built from the same seed give the same answers
// as long as they are asked the same questions in the same order.
class Chooser {
 public:
  explicit Chooser(std::uint64_t seed) : rng_(seed) {}
  // The distribution includes both ends, hence n - 1: below(4) gives 0 to 3. n must be at least 1,
  // so pick needs a list that is not empty.
  int below(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
  bool percent(int p) { return below(100) < p; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }

 private:
  std::mt19937_64 rng_;
};

// The hostile inputs short enough to type.
const std::vector<Text>& typed_hostile_texts() {
  // Filtered once, on the first call; the static keeps the references that pick hands out valid.
  static const std::vector<Text> texts = [] {
    std::vector<Text> out;
    for (const Input& input : hostile_inputs()) {
      if (!input.paste) out.push_back(input.text);
    }
    return out;
  }();
  return texts;
}

Text random_text(Chooser& c) {
  return c.percent(65) ? c.pick(ordinary_texts()) : c.pick(typed_hostile_texts());
}

// What a random user's clicks and presses aim at: the form's text boxes and buttons.
struct Targets {
  std::vector<std::string> text_boxes;
  std::vector<std::string> buttons;
};

// Names are gathered in the order of the form's controls. Since pick chooses by index, that order
// also decides which control a seed aims at.
Targets targets_of(HeadlessHost& s) {
  Targets targets;
  for (const auto& control : s.form().controls()) {
    if (dynamic_cast<const forms::TextBox*>(control) != nullptr)
      targets.text_boxes.push_back(control->full_name());
    if (dynamic_cast<const forms::CommandButton*>(control) != nullptr)
      targets.buttons.push_back(control->full_name());
  }
  return targets;
}

// How long the clock runs under the k-th message box of a seed's run, 0 for not at all: the
// same for the run and for its recording.
std::int64_t ms_under_message_box(std::uint64_t seed, std::size_t k, const Mix& mix) {
  // A separate generator for each box leaves the run's own Chooser untouched, so time under a box
  // costs the action sequence no draws. The result depends on the seed, k and the percentage
  // alone: seed 2 and k = 3 start from 2000009. When the clock runs, it runs for 1 to 5000 ms.
  Chooser c(seed * 1000003U + k);
  return c.percent(mix.under_message_box_percent) ? 1 + c.below(5000) : 0;
}

Action next_action(Chooser& c, const HeadlessHost& s, const Targets& targets, const Mix& mix) {
  const std::vector<std::string>& text_boxes = targets.text_boxes;
  const std::vector<std::string>& buttons = targets.buttons;
  using Kind = Action::Kind;
  // The position of a weight here is the case number in the switch below, so the two must change
  // together; advance, at 6, is handled by the default branch.
  const int weights[] = {mix.type,  mix.paste,   mix.clear, mix.press, mix.tab,
                         mix.click, mix.advance, mix.undo,  mix.redo};
  int total = 0;
  for (const int w : weights)
    total += w;
  int roll = c.below(total);
  int which = 0;
  // Walks the weights until the roll falls inside one. With the default weights a roll of 40
  // becomes 10 after type (30), then 2 after paste (8), which is below clear (15), so case 2 is
  // chosen. A weight of 0 is never chosen, and the sum must be at least 1.
  while (roll >= weights[which]) {
    roll -= weights[which];
    ++which;
  }
  Action a;
  switch (which) {
    case 0:
      a.kind = Kind::Type;
      a.text = random_text(c);
      break;
    case 1: {
      a.kind = Kind::Paste;
      // Lengths on and beside 20 and 40, and the largest signed 16-bit number with the one after
      // it.
      static const std::vector<std::size_t> lengths = {19, 20, 21, 39, 40, 41, 100, 32767, 32768};
      a.text =
          c.percent(15) ? long_text(c.pick(lengths), c.percent(50) ? u'a' : u'7') : random_text(c);
      break;
    }
    case 2:
      a.kind = Kind::Clear;
      break;
    case 3: {
      a.kind = Kind::Press;
      // Mostly the buttons the user can see; now and then one that should refuse the press.
      std::vector<std::string> seen;
      for (const auto& b : buttons) {
        if (s.visible(b)) seen.push_back(b);
      }
      a.target = (seen.empty() || c.percent(10)) ? c.pick(buttons) : c.pick(seen);
      break;
    }
    case 4:
      a.kind = c.percent(75) ? Kind::Tab : Kind::BackTab;
      break;
    case 5: {
      a.kind = Kind::ClickInto;
      std::vector<std::string> all = text_boxes;
      all.insert(all.end(), buttons.begin(), buttons.end());
      a.target = c.pick(all);
      break;
    }
    case 7:
      a.kind = Kind::Undo;
      break;
    case 8:
      a.kind = Kind::Redo;
      break;
    default: {
      a.kind = Kind::Advance;
      const std::int64_t max = std::max<std::int64_t>(1, mix.max_advance_ms);
      // Three times in ten a multiple of 500 ms, from 500 to 2000; otherwise 1 ms up to the mix's
      // maximum, which is raised to 1 if smaller so that the draw has a range.
      a.ms = c.percent(30) ? 500 * (1 + c.below(4)) : 1 + c.below(static_cast<int>(max));
      break;
    }
  }
  return a;
}

// The rerun asks for only as many steps as were taken, which reaches the same point because the
// step limit plays no part in the draws. A failure at the start has an empty history, so it is
// rerun with 0 steps.
std::string replay(const std::string& test_name, std::uint64_t seed, int steps,
                   const std::vector<Action>& history) {
  std::ostringstream out;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  out << "seed " << seed << ", failed at step " << history.size() << " of " << steps << "\n"
      << "rerun: RANDOM_SEED=" << seed << " RANDOM_STEPS=" << history.size() << " "
      << (ec ? std::string("TEST_BINARY") : exe.string()) << " --gtest_filter='*" << test_name
      << "*'\n";
  const auto file = std::filesystem::temp_directory_path(ec) /
                    ("random-" + test_name + "-" + std::to_string(seed) + ".txt");
  std::ofstream full(file);
  for (std::size_t i = 0; i < history.size(); ++i)
    full << history[i].describe() << "  // step " << i + 1 << "\n";
  if (seed == 0) return out.str();
  out << "the whole run, as C++ against a HeadlessHost s: " << file.string() << "\n";
  // The message shows the last 40 steps at most, while the file holds them all: after 100 steps,
  // from is 60 and steps 61 to 100 are printed.
  const std::size_t from = history.size() > 40 ? history.size() - 40 : 0;
  if (from > 0) out << "  ... (" << from << " steps before)\n";
  for (std::size_t i = from; i < history.size(); ++i)
    out << "  " << history[i].describe() << "  // step " << i + 1 << "\n";
  return out.str();
}

// One action on the headless host and, where there is one, on the model; what differs afterwards or
// breaks a rule that holds for every window, or "".
std::string take_step(HeadlessHost& s, Model* m, const Action& action, Tally& tally,
                      UndoWatch& undos) {
  // Counted before the action, so that the loops and the invariants below look only at boxes this
  // step opened.
  const std::size_t message_boxes_before = s.message_boxes().size();
  const bool expected = m != nullptr && m->apply(action);
  // Must stay directly before perform: together with undos.after it brackets the action on the
  // host.
  undos.before(s);
  const bool taken = perform(s, action);
  ++tally.steps;
  if (!taken) ++tally.refused;
  for (std::size_t i = message_boxes_before; i < s.message_boxes().size(); ++i)
    ++tally.message_boxes[s.message_boxes()[i].error];
  std::string d = invariants(s, message_boxes_before) + undos.after(s, action, taken);
  if (m == nullptr) return d;
  if (taken != expected) {
    d += std::string("the action was ") + (taken ? "taken" : "refused") + ", expected " +
         (expected ? "taken" : "refused") + "\n";
  }
  // Error 0 marks the program's own message and needs no permission; a run-time error must be in
  // the model's set for this action. An allowed error is not required to occur.
  const std::set<int> allowed = m->allowed_errors(action);
  for (std::size_t i = message_boxes_before; i < s.message_boxes().size(); ++i) {
    const int error = s.message_boxes()[i].error;
    if (error != 0 && !allowed.contains(error)) {
      d += "run-time error " + std::to_string(error) + " is not one this step allows\n";
    }
  }
  d += m->compare(s);
  return d;
}

}  // namespace

// Boxes come in ascending order of error number, for example "500 steps, 12 refused, 3 messages, 2
// errors 13".
std::string Tally::summary() const {
  std::ostringstream out;
  out << steps << " steps, " << refused << " refused";
  for (const auto& [error, count] : message_boxes) {
    out << ", " << count << (error == 0 ? " messages" : " errors " + std::to_string(error));
  }
  return out.str();
}

std::string run_seed(const std::string& test_name, std::uint64_t seed, int steps,
                     const HostFactory& open_host, const ModelFactory& make_model, const Mix& mix,
                     Tally& tally) {
  // Declared before the host because the host's handler keeps a reference to it. The model gets
  // the same function, so both sides run the clock equally long under the k-th box.
  const auto under_message_box = [seed, &mix](std::size_t k) {
    return ms_under_message_box(seed, k, mix);
  };
  std::unique_ptr<HeadlessHost> s = open_host();
  std::unique_ptr<Model> model = make_model ? make_model() : nullptr;
  if (model) model->set_under_message_box(under_message_box);
  s->on_message_box([&under_message_box](HeadlessHost& host, const MessageBox& box) {
    if (box.error != 0) return;
    // The newest box is already in the list, so its zero-based place is the size less one. Boxes
    // for run-time errors take up a place too, though no time passes under them.
    if (const std::int64_t ms = under_message_box(host.message_boxes().size() - 1); ms > 0) {
      host.advance(ms);
    }
  });
  if (model) model->start();
  std::vector<Action> history;
  UndoWatch undos;
  if (const std::string d = model ? model->compare(*s) : invariants(*s, 0); !d.empty()) {
    return "at start:\n" + d + replay(test_name, seed, steps, history);
  }

  const Targets targets = targets_of(*s);
  Chooser chooser(seed);
  std::vector<Action> prelude;
  if (!mix.preludes.empty()) {
    // One more outcome than there are preludes, 0 meaning none: with two preludes, 1 takes the
    // first and 2 the second. Without preludes nothing is drawn.
    const int which = chooser.below(static_cast<int>(mix.preludes.size()) + 1);
    if (which > 0) prelude = mix.preludes[static_cast<std::size_t>(which - 1)];
  }
  for (int step = 0; step < steps; ++step) {
    // Prelude steps draw nothing from the chooser and count towards the step limit, so a prelude
    // longer than the run is cut off.
    const Action action = static_cast<std::size_t>(step) < prelude.size()
                              ? prelude[static_cast<std::size_t>(step)]
                              : next_action(chooser, *s, targets, mix);
    // Stored before the step is taken, so that the failing action is in the account and the
    // history's size is its step number.
    history.push_back(action);
    const std::string d = take_step(*s, model.get(), action, tally, undos);
    if (!d.empty()) return d + replay(test_name, seed, steps, history);
  }
  return "";
}

// Makes the same draws as run_seed for a mix without preludes; preludes are not consulted here.
// Nothing is checked, and refused actions are recorded like the others.
Recording record_seed(std::uint64_t seed, int steps, const HostFactory& open_host, const Mix& mix) {
  Recording recording;
  std::unique_ptr<HeadlessHost> s = open_host();
  s->on_message_box([seed, &mix, &recording](HeadlessHost& host, const MessageBox& box) {
    if (box.error != 0) return;
    // Fixed before the clock runs, so the entry keeps this box's place even if advancing opens
    // another.
    const std::size_t k = host.message_boxes().size() - 1;
    if (const std::int64_t ms = ms_under_message_box(seed, k, mix); ms > 0) {
      recording.under_message_box[k] = ms;
      host.advance(ms);
    }
  });
  const Targets targets = targets_of(*s);
  Chooser chooser(seed);
  for (int step = 0; step < steps; ++step) {
    recording.actions.push_back(next_action(chooser, *s, targets, mix));
    perform(*s, recording.actions.back());
  }
  return recording;
}

// Stops at the first difference but prints the whole script, including actions that were not
// reached.
std::string run_script(const std::vector<Action>& script, const HostFactory& open_host,
                       const ModelFactory& make_model, Tally& tally) {
  std::unique_ptr<HeadlessHost> s = open_host();
  std::unique_ptr<Model> model = make_model ? make_model() : nullptr;
  if (model) model->start();
  std::string d = model ? model->compare(*s) : invariants(*s, 0);
  UndoWatch undos;
  for (std::size_t i = 0; i < script.size() && d.empty(); ++i)
    d = take_step(*s, model.get(), script[i], tally, undos);
  if (d.empty()) return "";
  std::ostringstream out;
  out << d << "the run:\n";
  for (const Action& a : script)
    out << "  " << a.describe() << "\n";
  return out.str();
}

Tally run_plan(const std::string& test_name, const Plan& p, const HostFactory& open_host,
               const ModelFactory& make_model, const Mix& mix) {
  Tally tally;
  for (int i = 0; i < p.seeds; ++i) {
    const std::uint64_t seed = p.first_seed + static_cast<std::uint64_t>(i);
    const std::string failure =
        run_seed(test_name, seed, p.steps, open_host, make_model, mix, tally);
    if (!failure.empty()) {
      // ADD_FAILURE marks the test as failed without leaving the function, so the loop ends by its
      // own break and the tally is still printed, recorded and returned.
      ADD_FAILURE() << test_name << ": " << failure;
      break;
    }
  }
  std::cout << test_name << ": " << p.seeds << " seeds from " << p.first_seed << ", "
            << tally.summary() << "\n";
  ::testing::Test::RecordProperty("tally", tally.summary());
  return tally;
}

}  // namespace reliability
