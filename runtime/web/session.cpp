#include "forms/web/session.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "forms/model/form.hpp"
#include "forms/model/program.hpp"
#include "web_host.hpp"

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

void send_line(const QJsonObject& message) {
  QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
  line.append('\n');
  write_all(STDOUT_FILENO, line);
}

[[noreturn]] void fault(const std::string& reason) {
  send_line({{"type", "end"}, {"reason", QString::fromStdString(reason)}});
  ::_exit(2);
}

class Session {
 public:
  explicit Session(std::span<const ProgramEntry> programs)
      : programs_(programs),
        host_(send_line, [this](const std::function<bool()>& done) { wait(done); }),
        input_(STDIN_FILENO, QSocketNotifier::Read) {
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
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
      fault("mensaje mal formado");
    }
    const QJsonObject message = document.object();
    try {
      if (!form_) {
        open(message);
      } else if (message.value(QLatin1String("type")).toString() == QLatin1String("resume")) {
        host_.resume();
      } else {
        host_.receive(message);
      }
    } catch (const ProtocolError& e) {
      fault(e.what());
    }
    return true;
  }

  void open(const QJsonObject& message) {
    const QString name = message.value(QLatin1String("program")).toString();
    if (message.value(QLatin1String("type")).toString() != QLatin1String("open")) {
      throw ProtocolError("la sesión empieza por el programa que abre");
    }
    for (const ProgramEntry& entry : programs_) {
      if (QLatin1String(entry.name.data(), static_cast<qsizetype>(entry.name.size())) == name) {
        form_ = std::make_unique<Form>(entry.table(), host_);
        program_ = entry.bind(*form_);
        form_->start();
        host_.build(*form_, std::string(entry.name));
        return;
      }
    }
    throw ProtocolError("no existe el programa " + name.left(32).toStdString());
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
