#pragma once

#include "forms/values/values.hpp"

namespace forms {

class Control;
class Timer;

enum class Property { Caption, Text, Visible, Enabled, MaxLength };

// What the form model asks of the thing that draws it: the Qt window or the headless test host.
class Host {
 public:
  virtual ~Host() = default;
  // A property of a control changed; the view follows.
  virtual void changed(const Control& control, Property property) = 0;
  // The keyboard focus moved to control, or to nothing.
  virtual void focus_changed(const Control* control) = 0;
  // Start, restart or stop the timer after its Interval or Enabled changed.
  virtual void timer_changed(Timer& timer) = 0;
  // Modal: returns when the user has closed the box.
  virtual void message_box(const Text& message) = 0;
  // Modal box for an error the run time caught.
  virtual void report_error(const RuntimeError& error) = 0;
};

}  // namespace forms
