#include "forms/web/session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/model/form.hpp"
#include "forms/model/program.hpp"
#include "forms/web/web_host.hpp"
#include "forms/web/web_kinds.hpp"

namespace forms::web {

namespace {

// A line longer than this is no message of ours; the server caps messages well below it.
constexpr qsizetype kMaxLine = 64 * 1024 * 1024;

void write_all(int fd, const QByteArray& data) {
  const char* at = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, static_cast<std::size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::_exit(0);  // the server is gone: nobody is left to draw for
    }
    at += n;
    left -= n;
  }
}

void send_line(const Json& message) {
  std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  line += '\n';
  write_all(STDOUT_FILENO, QByteArray::fromStdString(line));
}

[[noreturn]] void fault(const std::string& reason) {
  send_line({{"type", "end"}, {"reason", reason}});
  ::_exit(2);
}

// The session's clock: monotonic, in ms.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Session {
 public:
  explicit Session(std::span<const ProgramEntry> programs)
      : programs_(programs),
        host_({.send = send_line,
               .wait = [this](const std::function<bool()>& done) { wait(done); },
               .wake = [this](std::optional<std::int64_t> at) { wake(at); }}),
        input_(STDIN_FILENO, QSocketNotifier::Read) {
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    // Queued, as a tick of the Qt host is: one that waits in a message box lets the next come.
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      QMetaObject::invokeMethod(
          &tick_,
          [this] {
            host_.advance(now());
            // A timer may wake a little early, and then nothing was due: arm it again.
            wake(host_.next_tick());
          },
          Qt::QueuedConnection);
    });
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QObject::connect(&input_, &QSocketNotifier::activated, [this] {
      read_input();
      handle_lines();
    });
  }

 private:
  void read_input() {
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, n);
        continue;
      }
      if (n == 0) ::_exit(0);  // the page is closed
      if (errno == EINTR) continue;
      break;  // EAGAIN: all read
    }
    if (buffer_.size() - start_ > kMaxLine && buffer_.indexOf('\n', start_) < 0) {
      fault("mensaje demasiado largo");
    }
  }

  std::optional<QByteArray> take_line() {
    const qsizetype end = buffer_.indexOf('\n', start_);
    if (end < 0) return std::nullopt;
    QByteArray line = buffer_.mid(start_, end - start_);
    start_ = end + 1;
    if (start_ == buffer_.size()) {
      buffer_.clear();
      start_ = 0;
    }
    return line;
  }

  // A box just closed: its wait must return before another line is taken, or the line would
  // find the form still modal.
  bool unwinding() const { return !waits_.empty() && (*waits_.back())(); }

  void handle_lines() {
    while (!unwinding() && handle_one()) {
    }
  }

  // Handles one complete line, if there is one.
  bool handle_one() {
    std::optional<QByteArray> line = take_line();
    if (!line) return false;
    const Json message = Json::parse(line->begin(), line->end(), nullptr, false);
    if (!message.is_object()) fault("mensaje mal formado");
    try {
      if (!form_) {
        open(message);
      } else if (message.value("type", Json()) == "resume") {
        host_.resume();
      } else {
        host_.receive(message, now());
      }
    } catch (const ProtocolError& e) {
      fault(e.what());
    }
    return true;
  }

  void open(const Json& message) {
    if (message.value("type", Json()) != "open") {
      throw ProtocolError("la sesión empieza por el programa que abre");
    }
    const Json name = message.value("program", Json());
    for (const ProgramEntry& entry : programs_) {
      if (name == entry.name) {
        form_ = std::make_unique<Form>(entry.table(), host_);
        program_ = entry.bind(*form_);
        form_->start();
        host_.build(*form_, std::string(entry.name), now());
        return;
      }
    }
    const std::string shown = name.is_string() ? name.get<std::string>().substr(0, 32) : "";
    throw ProtocolError("no existe el programa " + to_utf8(from_utf8(shown)));
  }

  // The host's next tick, on the session's own clock.
  void wake(std::optional<std::int64_t> at) {
    if (!at) {
      tick_.stop();
      return;
    }
    tick_.start(static_cast<int>(std::clamp<std::int64_t>(*at - now(), 0, 1 << 30)));
  }

  // A modal box: the page's messages and the ticks go on until the box is closed.
  void wait(const std::function<bool()>& done) {
    waits_.push_back(&done);
    while (!done()) {
      if (!handle_one()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    waits_.pop_back();
  }

  std::span<const ProgramEntry> programs_;
  WebHost host_;
  // Destroyed before the host: the program, then the form.
  std::unique_ptr<Form> form_;
  std::shared_ptr<void> program_;
  QSocketNotifier input_;
  QTimer tick_;
  QByteArray buffer_;
  qsizetype start_ = 0;
  std::vector<const std::function<bool()>*> waits_;
};

}  // namespace

int run_session(int argc, char** argv, std::span<const ProgramEntry> programs) {
  QCoreApplication app(argc, argv);
  Session session(programs);
  return QCoreApplication::exec();
}

}  // namespace forms::web
