#pragma once
// The form's timers on Qt's event loop, for the hosts that run one. Qt Core only.

#include <QObject>
#include <functional>
#include <map>

class QTimer;

namespace forms {
class Form;
class Timer;
}  // namespace forms

namespace forms::timers {

// One precise QTimer a model Timer, its child, started and stopped as the Timer's Interval and
// Enabled say. Each tick is queued, so that the next can come while the last one's handler waits
// in a message box; none is delivered once the pump is gone.
class TimerPump final : public QObject {
 public:
  using Tick = std::function<void(Timer&)>;
  using Started = std::function<void(const Timer&)>;

  // No timer runs before start(). started, if given, hears of every start.
  TimerPump(const Form& form, Tick tick, Started started = {}, QObject* parent = nullptr);

  // Starts those the form says run.
  void start();
  // What a host's Host::timer_changed hands on.
  void changed(const Timer& timer);

 private:
  void start(const Timer& timer, QTimer& qt_timer);

  Tick tick_;
  Started started_;
  std::map<const Timer*, QTimer*> timers_;  // children of the pump
};

}  // namespace forms::timers
