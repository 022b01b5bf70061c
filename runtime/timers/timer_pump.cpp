/*
 * Drives the form's timers with Qt: the constructor makes a stopped QTimer for each model timer,
 * start and changed set them running or stop them, and each timeout posts a queued call that hands
 * the model to tick_.
 */
#include "forms/timers/timer_pump.hpp"

#include <QTimer>
#include <utility>

#include "forms/model/form.hpp"

namespace forms::timers {

TimerPump::TimerPump(const Form& form, Tick tick, Started started, QObject* parent)
    : QObject(parent), tick_(std::move(tick)), started_(std::move(started)) {
  for (Timer* model : form.timers()) {
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, model] {
      QMetaObject::invokeMethod(
          this, [this, model] { tick_(*model); }, Qt::QueuedConnection);
    });
    timers_[model] = timer;
  }
}

void TimerPump::start() {
  for (const auto& [model, timer] : timers_) {
    if (model->running()) start(*model, *timer);
  }
}

void TimerPump::changed(const Timer& timer) {
  const auto it = timers_.find(&timer);
  // A timer that the form did not list at construction is ignored.
  if (it == timers_.end()) return;
  if (timer.running()) {
    start(timer, *it->second);
  } else {
    it->second->stop();
  }
}

void TimerPump::start(const Timer& timer, QTimer& qt_timer) {
  // On a QTimer already running, this begins a new full period with the current interval.
  qt_timer.start(timer.interval());
  if (started_) started_(timer);
}

}  // namespace forms::timers
