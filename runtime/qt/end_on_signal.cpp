#include "forms/qt/end_on_signal.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace forms::qt {

namespace {

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

EndOnSignal::EndOnSignal() {
  const sigset_t set = ending_signals();
  // Blocked here, the signals wait for the descriptor instead of killing the process; threads
  // started later inherit the mask.
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0)
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // then they act as they always do
}

EndOnSignal::~EndOnSignal() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
}

void EndOnSignal::watch() {
  if (fd_ < 0 || notifier_) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    signalfd_siginfo info;
    while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    QCoreApplication::quit();
  });
}

}  // namespace forms::qt
