#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace forms::ending {

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, the terminal closing) end the event
// loop as closing the window does, so the window is torn down and the process exits with 0
// instead of dying mid-paint. Where the loop cannot serve (its thread held up, as when the
// process is short of descriptors or memory), the signal does what it always does after a few
// seconds, or at once if it comes again. Construct first; call watch() once the application
// exists.
class EndOnSignal final : public QObject {
  Q_OBJECT

 public:
  EndOnSignal();
  ~EndOnSignal() override;
  EndOnSignal(const EndOnSignal&) = delete;
  EndOnSignal& operator=(const EndOnSignal&) = delete;

  void watch();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace forms::ending
