#include "forms/ending/end_on_signal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace forms::ending {

namespace {

constexpr int kEnding[] = {SIGTERM, SIGINT, SIGHUP};
// How long the event loop has to end the program once a signal came; past it, or at a second
// signal, the signal does what it always does.
constexpr unsigned kGraceSeconds = 5;

// What the handler reaches: a signal handler is a plain function with no state of its own.
std::atomic<int> write_end{-1};
volatile std::sig_atomic_t first_signal = 0;

void act_as_always(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void on_signal(int signal) {
  const int saved_errno = errno;
  const char byte = 1;
  const int fd = write_end.load();
  if (first_signal != 0 || fd < 0 || ::write(fd, &byte, 1) != 1) {
    act_as_always(signal);
  } else {
    first_signal = signal;
    ::alarm(kGraceSeconds);
  }
  errno = saved_errno;
}

// The event loop did not end the program in time: its main thread is held elsewhere.
void on_alarm(int) {
  act_as_always(first_signal != 0 ? static_cast<int>(first_signal) : SIGTERM);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

EndOnSignal::EndOnSignal() {
  int ends[2];
  // Without a pipe the signals act as they always do.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = ends[0];
  write_fd_ = ends[1];
  write_end.store(write_fd_);
  install(SIGALRM, on_alarm);
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEnding) {
    install(signal, on_signal);
    sigaddset(&set, signal);
  }
  // A mask inherited from the parent would keep them from ever arriving.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

EndOnSignal::~EndOnSignal() {
  notifier_.reset();
  if (read_fd_ < 0) return;
  ::alarm(0);
  for (const int signal : kEnding)
    std::signal(signal, SIG_DFL);
  write_end.store(-1);
  ::close(read_fd_);
  ::close(write_fd_);
}

void EndOnSignal::watch() {
  if (read_fd_ < 0 || notifier_) return;
  notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(read_fd_, bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
  });
}

}  // namespace forms::ending
