// bench-web: N sessions of siete and seis ticking at once on one server, driven by WebSocket
// clients of its own on loopback (a minimal one over a plain socket, not a browser). Measures the
// time from connecting to the whole form received against a static resource from the same server,
// the ticks' lateness, CPU and memory. Usage: bench-web SERVER N... (prints one Markdown table row
// for each N)
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// At 1000 ms a tick, the slower program needs about 20 s for these; run() waits up to 30 s.
constexpr int kTicks = 20;

// The name goes into the /ws/ path, and the texts are sent in order before the button is pressed.
// Sessions hold a reference to it, so it must outlive them.
struct Program {
  const char* name;
  int interval;  // ms
  std::vector<std::pair<const char*, QString>> texts;
  const char* button;
};

// Letters in turn, so that each tick changes a caption, well past the ticks measured.
QString letters(int length, int from) {
  QString text;
  for (int i = 0; i < length; ++i)
    text += QChar(u'a' + (from + i) % 26);
  return text;
}

const Program kSiete{
    "siete",
    500,
    {{"txtUno", letters(40, 0)}, {"txtDos", letters(41, 7)}, {"txtTres", letters(42, 13)}},
    "Command1"};
const Program kSeis{"seis", 1000, {{"txtNumero", QStringLiteral("1000")}}, "cmdMostrar"};

// Runs the event loop until done() holds or the time is up; unlike QTest::qWaitFor it never
// sleeps, so a message is taken the moment it comes.
template <class Done>
bool wait_until(Done done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  // WaitForMoreEvents blocks until something arrives, so on a quiet connection the elapsed check
  // would not be reached without this timer.
  QTimer wake;
  wake.start(timeout_ms);
  while (!done()) {
    if (timer.elapsed() >= timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Nearest rank, for p above 0 and up to 1: 50 values at p = 0.95 give ceil(47.5) - 1 = 47, the
// 48th smallest. The vector is a copy, so the caller's order stays; no values give 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())) - 1);
  return values[std::min(at, values.size() - 1)];
}

// A WebSocket client in a few lines over a plain socket, as lean as a browser's: the handshake,
// masked text frames out, unmasked text frames in.
class Session {
 public:
  // Connecting begins here and goes on in the event loop. The handlers capture this, so a Session
  // must stay at one address; run() keeps each behind a unique_ptr.
  Session(quint16 port, const Program& program, QElapsedTimer& clock)
      : program_(program), clock_(clock) {
    socket_.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&socket_, &QTcpSocket::connected, [this, port] {
      socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
      socket_.write(
          QStringLiteral("GET /ws/%1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nUpgrade: websocket\r\n"
                         "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                         "Sec-WebSocket-Version: 13\r\nOrigin: http://127.0.0.1:%2\r\n\r\n")
              .arg(program_.name)
              .arg(port)
              .toLatin1());
    });
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { ended_ = true; });
    started_ = now();
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
  }
  // formed_ is both a time and a flag: 0 until the form comes, above 0 afterwards. open_ms() has a
  // meaning only once this holds.
  bool formed() const { return formed_ > 0; }
  bool ended() const { return ended_; }
  double open_ms() const { return formed_ - started_; }
  qint64 form_bytes() const { return form_bytes_; }
  const char* name() const { return program_.name; }
  void start() {
    for (const auto& [box, text] : program_.texts)
      send({{"type", "edit"}, {"control", box}, {"text", text}, {"origin", "pasted"}});
    // Stamped before the press is sent, so start_error() includes the way there and back. It also
    // opens the gate in message(), which ignores updates while pressed_ is 0.
    pressed_ = now();
    send({{"type", "press"}, {"control", program_.button}});
  }
  std::size_t ticks() const { return ticks_.size(); }
  // How late the first tick came after the press, past one interval: the start, through the
  // relay and the session's queue.
  double start_error() const { return ticks_[0] - pressed_ - program_.interval; }
  // e(n): how far the nth tick is from the first one's cadence.
  double error(std::size_t n) const {
    // With an interval of 500, a twentieth tick 9503 ms after the first gives 9503 - 19 * 500 = 3
    // ms late; a negative result is early. n runs from 1 to ticks().
    return ticks_[n - 1] - ticks_[0] - static_cast<double>(n - 1) * program_.interval;
  }

 private:
  double now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

  // Bytes pile up in input_ until a whole piece is there: first the HTTP header, then frame after
  // frame. Returning early leaves an incomplete piece in place, to be parsed again from its start
  // on the next readyRead.
  void read() {
    input_ += socket_.readAll();
    if (!upgraded_) {
      const qsizetype head = input_.indexOf("\r\n\r\n");
      if (head < 0) return;
      upgraded_ = input_.startsWith("HTTP/1.1 101");
      // The first frames may arrive together with the header, so only the header is cut off and
      // the loop takes the rest.
      input_.remove(0, head + 4);
      if (!upgraded_) ended_ = true;
    }
    for (;;) {
      if (input_.size() < 2) return;
      // Seven bits hold a length up to 125; 126 and 127 announce a big-endian length in the next 2
      // or 8 bytes. A 300-byte payload comes as 126, 1, 44: (1 << 8) | 44 = 300.
      const auto b1 = static_cast<unsigned char>(input_[1]) & 0x7f;
      qsizetype at = 2;
      quint64 length = b1;
      if (b1 == 126) {
        if (input_.size() < 4) return;
        length = (static_cast<quint64>(static_cast<unsigned char>(input_[2])) << 8) |
                 static_cast<unsigned char>(input_[3]);
        at = 4;
      } else if (b1 == 127) {
        if (input_.size() < 10) return;
        length = 0;
        for (int i = 2; i < 10; ++i)
          length = (length << 8) | static_cast<unsigned char>(input_[i]);
        at = 10;
      }
      if (static_cast<quint64>(input_.size() - at) < length) return;
      const int opcode = static_cast<unsigned char>(input_[0]) & 0x0f;
      const QByteArray payload = input_.mid(at, static_cast<qsizetype>(length));
      input_.remove(0, at + static_cast<qsizetype>(length));
      if (opcode == 8) {
        ended_ = true;
      } else if (opcode == 1) {
        message(payload);
      }
    }
  }

  void message(const QByteArray& text) {
    // Read before parsing, so that the cost of the JSON does not count as lateness.
    const double t = now();
    const QJsonObject message = QJsonDocument::fromJson(text).object();
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String("form")) {
      formed_ = t;
      form_bytes_ = text.size();
    } else if (type == QLatin1String("update") && pressed_ > 0) {
      for (const auto& change : message.value(QLatin1String("changes")).toArray()) {
        if (change.toObject().value(QLatin1String("op")).toString() == QLatin1String("caption")) {
          // One update is one tick, however many captions it changes.
          ticks_.push_back(t);
          break;
        }
      }
    } else if (type == QLatin1String("end")) {
      ended_ = true;
    }
  }

  void send(QJsonObject message) {
    message.insert("seq", ++seq_);
    const QByteArray payload = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray frame;
    // 0x81 marks a final text frame; 0x80 in the next byte says the payload is masked, as the
    // protocol requires of a client.
    frame.append(static_cast<char>(0x81));
    if (payload.size() < 126) {
      frame.append(static_cast<char>(0x80 | payload.size()));
    } else {
      // The 16-bit length limits a message to 65,535 bytes; 300 bytes go out as 0xFE, 0x01, 0x2C.
      frame.append(static_cast<char>(0x80 | 126));
      frame.append(static_cast<char>((payload.size() >> 8) & 0xff));
      frame.append(static_cast<char>(payload.size() & 0xff));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
      frame.append(static_cast<char>(payload[i] ^ mask[i % 4]));
    socket_.write(frame);
  }

  const Program& program_;
  QElapsedTimer& clock_;
  QTcpSocket socket_;
  QByteArray input_;
  bool upgraded_ = false;
  double started_ = 0;
  double formed_ = 0;
  qint64 form_bytes_ = 0;
  double pressed_ = 0;
  // Set by a refused upgrade, a close frame, an end message or a disconnection, so that run() does
  // not go on waiting for this session.
  bool ended_ = false;
  int seq_ = 0;
  std::vector<double> ticks_;
};

// Time a process has run on a CPU, in ms, from the scheduler's own count (nanoseconds, where
// utime and stime count whole clock ticks, far coarser than a tick of these programs costs).
double cpu_ms(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return file.readAll().split(' ').front().toDouble() / 1e6;
}

// The proportional share splits each shared page among the processes mapping it, so a sum over
// sessions does not count shared libraries many times. The file gives kB: 20480 becomes 20 MB.
double pss_mb(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith("Pss:"))
      return line.mid(4).trimmed().split(' ').front().toDouble() / 1024.0;
  }
  return 0;
}

std::vector<qint64> children(qint64 parent) {
  std::vector<qint64> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok) continue;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray stat = file.readAll();
    // The command name in parentheses may itself hold spaces or a ')', so the split starts after
    // the last one: "12 (a b) S 7 ..." leaves "S 7 ...", with the parent at index 1.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == parent) found.push_back(pid);
  }
  return found;
}

// Connect to the last byte of a static resource of the server, as a browser fetches one.
double static_ms(quint16 port, qint64* size) {
  QElapsedTimer timer;
  timer.start();
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  socket.waitForConnected(5000);
  socket.write("GET /static/page.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  // To the last byte its Content-Length announces.
  QByteArray answer;
  // Stays -1 until the whole header is in. With the blank line at 120 and a Content-Length of 5000
  // it becomes 120 + 4 + 5000 = 5124, so the reported size counts the header too.
  qint64 expected = -1;
  while ((expected < 0 || answer.size() < expected) && socket.waitForReadyRead(5000)) {
    answer += socket.readAll();
    const qsizetype head = answer.indexOf("\r\n\r\n");
    const auto length = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption)
                            .match(QString::fromLatin1(answer.left(head)));
    if (head >= 0 && length.hasMatch()) expected = head + 4 + length.captured(1).toLongLong();
  }
  *size = answer.size();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The order matters: static fetches come before the sessions open, CPU is read on both sides of
// the ticks, and memory is read while the session processes still run.
void run(const QString& server_path, int n) {
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The sessions all come from one address, so each of the three limits has to admit n.
  const QString cap = QString::number(n + 10);
  QStringList options{QStringLiteral("--listen"),          QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--max-sessions"),    cap,
                      QStringLiteral("--max-per-client"),  cap,
                      QStringLiteral("--max-per-address"), cap};
  // BENCH_WEB_SPARE: sessions the server keeps started ahead (its --spare).
  if (qEnvironmentVariableIsSet("BENCH_WEB_SPARE"))
    options << QStringLiteral("--spare") << qEnvironmentVariable("BENCH_WEB_SPARE");
  server.start(server_path, options);
  server.waitForReadyRead(10000);
  // Listening on port 0 lets the system pick a free port, which is read back from the ":PORT/" in
  // the server's first line of output.
  const auto found =
      QRegularExpression(QStringLiteral(":(\\d+)/")).match(QString::fromUtf8(server.readLine()));
  const quint16 port = found.captured(1).toUShort();
  // The condition never holds, so this is a 300 ms pause with the event loop running.
  wait_until([] { return false; }, 300);

  std::vector<double> statics;
  qint64 static_size = 0;
  for (int i = 0; i < 50; ++i)
    statics.push_back(static_ms(port, &static_size));

  // Opened ten at a time, as a classroom does, not all in the same millisecond.
  QElapsedTimer clock;
  clock.start();
  std::vector<std::unique_ptr<Session>> sessions;
  for (int i = 0; i < n; ++i) {
    sessions.push_back(std::make_unique<Session>(port, i % 2 == 0 ? kSiete : kSeis, clock));
    // With n = 25 the waits fall at i = 9, 19 and 24, each covering every session opened so far.
    // One that has ended counts as settled and does not hold up the rest.
    if (i % 10 == 9 || i == n - 1) {
      const bool all = wait_until(
          [&] {
            return std::all_of(sessions.begin(), sessions.end(),
                               [](const auto& s) { return s->formed() || s->ended(); });
          },
          60000);
      if (!all) std::fprintf(stderr, "bench-web: some sessions did not open in 60 s\n");
    }
  }
  std::vector<double> opens;
  qint64 form_bytes = 0;
  for (const auto& s : sessions) {
    // Without a form, formed_ is still 0 and open_ms() would be negative.
    if (!s->formed()) continue;
    opens.push_back(s->open_ms());
    form_bytes = std::max(form_bytes, s->form_bytes());
  }

  // Listed once, so that both CPU readings cover the same processes; the averages per session
  // divide by this count, not by n.
  const std::vector<qint64> pids = children(server.processId());
  // Counts are subtracted before the ticks and added after them: a process at 120 ms and then 150
  // ms contributes 30.
  double session_cpu = 0;
  for (qint64 pid : pids)
    session_cpu -= cpu_ms(pid);
  double server_cpu = -cpu_ms(server.processId());
  QElapsedTimer wall;
  wall.start();
  for (const auto& s : sessions)
    s->start();
  const bool ticked = wait_until(
      [&] {
        return std::all_of(sessions.begin(), sessions.end(),
                           [](const auto& s) { return s->ticks() >= kTicks || s->ended(); });
      },
      (kTicks + 10) * 1000);
  if (!ticked) {
    for (const auto& s : sessions) {
      if (s->ticks() < kTicks)
        std::fprintf(stderr, "bench-web: %s ticked %zu times\n", s->name(), s->ticks());
    }
  }
  const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
  for (qint64 pid : pids)
    session_cpu += cpu_ms(pid);
  server_cpu += cpu_ms(server.processId());
  double pss = 0;
  for (qint64 pid : pids)
    pss += pss_mb(pid);

  double worst = 0;
  std::vector<double> e1;
  std::vector<double> e20;
  int complete = 0;
  for (const auto& s : sessions) {
    // error() indexes ticks_ up to kTicks, so a shorter session must be skipped; it shows only as
    // the gap between complete and n.
    if (s->ticks() < kTicks) continue;
    ++complete;
    for (std::size_t t = 1; t <= kTicks; ++t)
      worst = std::max(worst, std::abs(s->error(t)));
    e1.push_back(s->start_error());
    // Kept signed, unlike worst, so the 1.0 percentile is the latest session and not the one
    // furthest off.
    e20.push_back(s->error(kTicks));
  }
  // CPU is a share of one core: 150 ms over 20 s is 0.75 %.
  std::printf(
      "| %d | %d/%d | %.1f · %+.1f · %+.1f | %+.1f | %.1f %% | %.3f %% | %.2f | %.1f · %.1f (%lld "
      "B) | "
      "%.1f "
      "· %.1f (%lld B) |\n",
      n, complete, n, worst, percentile(e20, 0.5), percentile(e20, 1.0), percentile(e1, 0.5),
      100.0 * server_cpu / (seconds * 1000.0),
      pids.empty() ? 0.0
                   : 100.0 * session_cpu / (seconds * 1000.0) / static_cast<double>(pids.size()),
      pids.empty() ? 0.0 : pss / static_cast<double>(pids.size()), percentile(opens, 0.5),
      percentile(opens, 0.95), static_cast<long long>(form_bytes), percentile(statics, 0.5),
      percentile(statics, 0.95), static_cast<long long>(static_size));
  std::fflush(stdout);
  sessions.clear();
  server.terminate();
  server.waitForFinished(10000);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Each session takes a socket here, so the soft limit on open files is raised to the hard one.
  // This comes before run() because the server started there inherits the limit.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "uso: bench-web SERVIDOR N...\n");
    return 2;
  }
  std::printf(
      "| N | sessions with %d ticks | tick error ms: max \\|e(n)\\| · e(20) median · max | first "
      "tick late ms, median | server "
      "CPU | CPU per session | PSS MB per session | open ms p50 · p95 (form) | static ms p50 · p95 "
      "|\n|---|---|---|---|---|---|---|---|---|\n",
      kTicks);
  for (int i = 2; i < args.size(); ++i)
    run(args[1], args[i].toInt());
  return 0;
}
