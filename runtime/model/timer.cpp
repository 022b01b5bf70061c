/*
 * Keeps a timer's interval and enabled state, telling the host only when one really changes;
 * tick() then runs the handler, if one is set.
 */
#include "forms/model/timer.hpp"

#include "forms/model/form.hpp"

namespace forms {

Timer::Timer(Form& form, const Row& row, Control* /*container*/) : Component(form, row) {}

// Zero is accepted; a negative interval raises an error before anything is stored.
void Timer::set_interval(std::int32_t interval) {
  if (interval < 0) raise_error(kInvalidArgument);
  if (interval_ == interval) return;
  interval_ = interval;
  form().host().timer_changed(*this);
}

void Timer::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  form().host().timer_changed(*this);
}

void Timer::tick() {
  if (on_timer_) on_timer_();
}

}  // namespace forms
