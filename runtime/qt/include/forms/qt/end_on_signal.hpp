#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace forms::qt {

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, the terminal closing) end the event
// loop as closing the window does, so the window is torn down and the process exits with 0
// instead of dying mid-paint. Construct before any thread starts, so every thread leaves these
// signals to it; call watch() once the application exists.
class EndOnSignal final : public QObject {
  Q_OBJECT

 public:
  EndOnSignal();
  ~EndOnSignal() override;
  EndOnSignal(const EndOnSignal&) = delete;
  EndOnSignal& operator=(const EndOnSignal&) = delete;

  void watch();

 private:
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace forms::qt
