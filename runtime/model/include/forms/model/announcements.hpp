#pragma once

#include <vector>

#include "forms/model/host.hpp"
#include "forms/values/values.hpp"

namespace forms {

class Control;
class Label;

// What a screen reader is told of the results of one event (a user's action, a tick): the line
// of each label whose caption the event changed (Label::said), top to bottom, each line once.
// A caption set to what it shows changes nothing and is not told. A host notes every change it
// hears of and takes the lines when the event has been handled, and before a message box opens
// over the window, so that what stood before the box is told before it.
class Announcements {
 public:
  void changed(const Control& control, Property property);
  // The lines to tell now; forgets them.
  std::vector<Text> take();

 private:
  std::vector<const Label*> labels_;
};

}  // namespace forms
