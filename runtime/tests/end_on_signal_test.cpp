// SIGTERM, SIGINT and SIGHUP end a program through its event loop, and also when that loop is
// held up and cannot serve them. Each case runs in a child process of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <optional>
#include <thread>

#include "forms/ending/end_on_signal.hpp"

namespace {

using namespace std::chrono_literals;

// A child with its event loop running; `held` holds the loop's thread up, as a reply from the
// display that never comes would. The child says when it is ready through `ready`.
[[noreturn]] void child(bool held, int ready) {
  forms::ending::EndOnSignal end;
  int argc = 1;
  char name[] = "end_on_signal_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  end.watch();
  QTimer::singleShot(0, [held, ready] {
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) ::_exit(3);
    if (held) std::this_thread::sleep_for(60s);
  });
  ::_exit(QCoreApplication::exec());
}

struct Ended {
  int status;
  std::chrono::milliseconds after;
};

// Starts a child, sends it `to_send` once it is ready, and waits up to `limit` for its end.
std::optional<Ended> signal_child(bool held, std::initializer_list<int> to_send,
                                  std::chrono::milliseconds limit) {
  int ready[2];
  if (::pipe(ready) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    child(held, ready[1]);
  }
  ::close(ready[1]);
  pollfd wait_ready{ready[0], POLLIN, 0};
  char byte = 0;
  const bool started = ::poll(&wait_ready, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  std::optional<Ended> ended;
  if (started) {
    const auto sent = std::chrono::steady_clock::now();
    // Apart, so that the kernel does not merge two of a kind into one.
    for (const int signal : to_send) {
      ::kill(pid, signal);
      std::this_thread::sleep_for(100ms);
    }
    while (std::chrono::steady_clock::now() - sent < limit) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = Ended{status, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - sent)};
        return ended;
      }
      std::this_thread::sleep_for(20ms);
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return ended;
}

TEST(EndOnSignal, EachEndsTheLoopWithStatusZero) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const auto ended = signal_child(false, {signal}, 3s);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFEXITED(ended->status));
    EXPECT_EQ(WEXITSTATUS(ended->status), 0);
  }
}

TEST(EndOnSignal, ALoopHeldUpIsEndedBySignalAfterAWhile) {
  const auto ended = signal_child(true, {SIGTERM}, 10s);
  ASSERT_TRUE(ended.has_value()) << "a held-up program outlived its SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(ended->status));
  EXPECT_EQ(WTERMSIG(ended->status), SIGTERM);
  EXPECT_GE(ended->after, 4s);  // the loop had its few seconds first
}

TEST(EndOnSignal, ASecondSignalEndsAHeldUpLoopAtOnce) {
  const auto ended = signal_child(true, {SIGINT, SIGINT}, 3s);
  ASSERT_TRUE(ended.has_value()) << "a held-up program outlived two SIGINTs";
  EXPECT_TRUE(WIFSIGNALED(ended->status));
  EXPECT_EQ(WTERMSIG(ended->status), SIGINT);
}

}  // namespace
