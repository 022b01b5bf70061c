#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "forms/model/control.hpp"

namespace forms {

// Not drawn and never focused: while Enabled and Interval > 0 its Timer event comes every
// Interval ms.
class Timer final : public Component {
 public:
  Timer(Form& form, const Row& row, Control* container);
  // Interval: 0, so a timer in the table is silent until the program sets one.
  std::int32_t interval() const { return interval_; }
  // Below 0 raises error 5. Setting the value it already has changes nothing, so the cadence
  // holds; a new value restarts the period from the set.
  void set_interval(std::int32_t interval);
  // Enabled: true.
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool running() const { return enabled_ && interval_ > 0; }
  void on_timer(Handler handler) { on_timer_ = std::move(handler); }
  void tick();

 private:
  std::int32_t interval_ = 0;
  bool enabled_ = true;
  Handler on_timer_;
};

// The row of a timer: name and container; it has no place, font or caption.
inline Row timer(Name name, std::string container) {
  return kind_row<Timer>(std::move(name), std::move(container), {}, {});
}

}  // namespace forms
