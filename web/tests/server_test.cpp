// The server against clients that are not a browser: heads too large, slow, in doubt or
// pipelined without end, floods from one address, the descriptor limit, and paths that lead out
// of the site. Each case has one defined outcome, and another connection's download goes on.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A server of this build on a port of its own, serving the build's site (found beside it), with
// its log.
class Server {
 public:
  // `descriptors`: the server's limit of open files, soft and hard, when not 0.
  explicit Server(const QStringList& options = {}, rlim_t descriptors = 0) {
    process_.setChildProcessModifier([descriptors] {
      if (descriptors != 0) {
        const rlimit limit{descriptors, descriptors};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
    });
    process_.setProgram(QStringLiteral(FORMS_WEB_SERVER));
    process_.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                          options);
    process_.start();
    if (!process_.waitForReadyRead(10000)) return;
    const QString line = QString::fromUtf8(process_.readLine());
    const auto found = QRegularExpression(QStringLiteral(":(\\d+)/")).match(line);
    if (found.hasMatch()) port_ = found.captured(1).toUShort();
  }
  ~Server() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  quint16 port() const { return port_; }
  QString log() {
    log_ += QString::fromUtf8(process_.readAllStandardError());
    return log_;
  }
  bool running() const { return process_.state() == QProcess::Running; }
  QProcess& process() { return process_; }
  // Resident memory, in KB.
  qint64 rss_kb() const {
    QFile file(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
  }
  // CPU time used so far, in ms.
  qint64 cpu_ms() const {
    QFile file(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 /
           ::sysconf(_SC_CLK_TCK);
  }

 private:
  QProcess process_;
  quint16 port_ = 0;
  QString log_;
};

// What a server that holds what it should may grow by, in KB: the sanitizer's allocator keeps
// what is freed aside for a while, and so holds more.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kFewMegabytes = 48 * 1024;
#else
constexpr qint64 kFewMegabytes = 10 * 1024;
#endif

// The raw answer to a request, written as it stands.
QByteArray http(quint16 port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket.waitForConnected(5000)) return {};
  socket.write(request);
  QByteArray answer;
  while (socket.waitForReadyRead(3000))
    answer += socket.readAll();
  return answer;
}

// The raw answer to one HTTP request line.
QByteArray http_get(quint16 port, const QByteArray& target) {
  return http(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// What a program's page names besides itself (style, scripts, module, icon), from the site.
QList<QByteArray> named_by(const QByteArray& program) {
  QFile file(QStringLiteral(FORMS_WEB_SITE "/%1/index.html").arg(QLatin1String(program)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> named;
  const QRegularExpression link(
      QStringLiteral("(?:<script src|<link [^>]*href)=\"\\.\\./([^\"]+)\""));
  for (const auto& found : link.globalMatch(QString::fromUtf8(file.readAll())))
    named.append('/' + found.captured(1).toLatin1());
  return named;
}

// The largest file served, and what one answer of it is on the wire.
constexpr qint64 kFontBytes = 3165808;
const QByteArray kFontRequest = "GET /fonts/symbola.ttf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Downloads of the largest font, one after another on one connection, the next always asked
// for, taken slowly (about 1.5 MB/s): what a fault on another connection must not stop.
class Download {
 public:
  explicit Download(quint16 port) {
    socket_.setReadBufferSize(kPiece);
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    socket_.waitForConnected(5000);
    QObject::connect(&timer_, &QTimer::timeout, [this] { take(); });
    timer_.start(20);
    // One request always waiting behind the answer: the connection is never idle.
    socket_.write(kFontRequest.repeated(2));
  }
  // Whether more came within two seconds, every answer so far whole and the connection open.
  bool goes_on() {
    const qint64 before = bytes_;
    return QTest::qWaitFor([&] { return bytes_ > before; }, 2000) && !broken_ &&
           socket_.state() == QAbstractSocket::ConnectedState;
  }
  int whole() const { return whole_; }
  QString said() const {
    return QStringLiteral("%1 bytes, %2 whole, %3, state %4")
        .arg(bytes_)
        .arg(whole_)
        .arg(broken_ ? QStringLiteral("broken") : QStringLiteral("sound"))
        .arg(socket_.state());
  }

 private:
  static constexpr qint64 kPiece = 32 * 1024;
  void take() {
    buffer_ += socket_.read(kPiece);
    bytes_ += buffer_.size();
    while (!buffer_.isEmpty()) {
      if (left_ == 0) {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer_.left(end);
        buffer_.remove(0, end + 4);
        if (!head.startsWith("HTTP/1.1 200") ||
            !head.contains("Content-Length: " + QByteArray::number(kFontBytes)))
          broken_ = true;
        left_ = kFontBytes;
      }
      const qsizetype taken = std::min<qsizetype>(left_, buffer_.size());
      buffer_.remove(0, taken);
      left_ -= taken;
      if (left_ == 0) {
        ++whole_;
        socket_.write(kFontRequest);
      }
    }
  }

  QTcpSocket socket_;
  QTimer timer_;
  QByteArray buffer_;
  qint64 bytes_ = 0;
  qint64 left_ = 0;
  int whole_ = 0;
  bool broken_ = false;
};

// What the server answers to what is written as it stands, read until it closes (or 3 s pass
// with nothing more), and whether it closed.
struct Exchange {
  QByteArray answer;
  bool closed = false;
};
Exchange talk(quint16 port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket.waitForConnected(5000)) return {};
  socket.write(request);
  Exchange exchange;
  while (socket.waitForReadyRead(3000))
    exchange.answer += socket.readAll();
  exchange.answer += socket.readAll();
  exchange.closed = socket.state() == QAbstractSocket::UnconnectedState;
  return exchange;
}

}  // namespace

class ServerTest : public QObject {
  Q_OBJECT

 private slots:
  // Heads whose end, or whose host, is in doubt: each gets one 400 and a close, nothing after it
  // is read as a request of its own, and another connection's download goes on.
  void heads_in_doubt_get_one_400_and_a_close_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");  // of the one answer
    QTest::addColumn<bool>("closed");
    const QByteArray next = "GET /dos/ HTTP/1.1\r\nHost: a\r\n\r\n";
    const QByteArray chunk = QByteArray::number(next.size(), 16) + "\r\n" + next + "\r\n0\r\n\r\n";
    QTest::newRow("two Content-Length")
        << "GET /ocho/ HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: " +
               QByteArray::number(next.size()) + "\r\n\r\n" + next
        << 400 << true;
    QTest::newRow("HTTP/1.1 with no Host") << "GET /ocho/ HTTP/1.1\r\n\r\n" + next << 400 << true;
    QTest::newRow("two Host") << "GET /ocho/ HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + next << 400
                              << true;
    QTest::newRow("GET with a body")
        << "GET /ocho/ HTTP/1.1\r\nHost: a\r\nContent-Length: " + QByteArray::number(next.size()) +
               "\r\n\r\n" + next
        << 400 << true;
    QTest::newRow("HEAD with a body")
        << "HEAD /ocho/ HTTP/1.1\r\nHost: a\r\nContent-Length: " + QByteArray::number(next.size()) +
               "\r\n\r\n" + next
        << 400 << true;
    QTest::newRow("chunked, a request in its body")
        << "GET /ocho/ HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk << 400
        << true;
    // What is in no doubt stays as it was: served, and kept open.
    QTest::newRow("HTTP/1.0 with no Host")
        << QByteArray("GET /ocho/ HTTP/1.0\r\n\r\n") << 200 << true;
    QTest::newRow("Content-Length: 0")
        << QByteArray("GET /ocho/ HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n") << 200
        << false;
  }
  void heads_in_doubt_get_one_400_and_a_close() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, closed);
    Server server;
    Download download(server.port());
    QVERIFY(download.goes_on());
    const Exchange exchange = talk(server.port(), request);
    QVERIFY2(exchange.answer.startsWith("HTTP/1.1 " + QByteArray::number(status)),
             exchange.answer.left(200).constData());
    QCOMPARE(exchange.answer.count("HTTP/1.1 "), 1);
    QCOMPARE(exchange.closed, closed);
    QVERIFY(download.goes_on());
    QVERIFY(server.running());
  }

  // A head dripped a byte every 300 ms: its deadline runs from the connection, not from the last
  // byte, so it is told 408 and closed at 10 s, while another connection's download goes on.
  void a_dripping_head_is_cut_at_its_deadline() {
    Server server;
    Download download(server.port());
    QTcpSocket drip;
    drip.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    QVERIFY(drip.waitForConnected(5000));
    QElapsedTimer since;
    since.start();
    const QByteArray head =
        "GET /ocho/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Goteo: " + QByteArray(200, 'a') + "\r\n\r\n";
    QByteArray answer;
    for (qsizetype i = 0; i < head.size() && drip.state() == QAbstractSocket::ConnectedState; ++i) {
      drip.write(head.mid(i, 1));
      drip.flush();
      QTest::qWait(300);
      answer += drip.readAll();
    }
    QTRY_VERIFY_WITH_TIMEOUT(drip.state() == QAbstractSocket::UnconnectedState, 5000);
    answer += drip.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 408"), answer.constData());
    QVERIFY2(since.elapsed() >= 10000 && since.elapsed() < 13000,
             qPrintable(QString::number(since.elapsed())));
    QVERIFY(download.goes_on());
    QVERIFY(download.whole() > 0);
  }

  // 100 requests for the largest font in one write, and the client not reading: one answer is
  // in flight at a time and nothing more is read meanwhile, so the server stays within a few
  // MB; read at last, all 100 come whole; another connection's download goes on throughout.
  void pipelined_requests_wait_for_their_answers() {
    Server server;
    Download download(server.port());
    QVERIFY(download.goes_on());
    const qint64 before = server.rss_kb();
    QTcpSocket greedy;
    greedy.setReadBufferSize(1);
    greedy.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    QVERIFY(greedy.waitForConnected(5000));
    greedy.write(kFontRequest.repeated(100));
    greedy.flush();
    qint64 most = before;
    for (int i = 0; i < 20; ++i) {
      QTest::qWait(100);
      most = std::max(most, server.rss_kb());
    }
    QVERIFY2(most - before < kFewMegabytes, qPrintable(QString::number(most - before)));
    QVERIFY(download.goes_on());
    greedy.setReadBufferSize(0);
    const QByteArray head = "HTTP/1.1 200 OK\r\n";
    qint64 received = 0;
    int heads = 0;
    QByteArray tail;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          const QByteArray piece = greedy.readAll();
          received += piece.size();
          // Heads counted across the pieces' edges.
          const QByteArray seen = tail + piece;
          heads += static_cast<int>(seen.count(head));
          tail = seen.right(head.size() - 1);
          most = std::max(most, server.rss_kb());
          return heads == 100 && received >= 100 * kFontBytes;
        }(),
        30000);
    QVERIFY2(most - before < kFewMegabytes, qPrintable(QString::number(most - before)));
    QCOMPARE(greedy.state(), QAbstractSocket::ConnectedState);
    QVERIFY(download.goes_on());
  }

  // A head that never ends, heads that drip and never finish: the door caps the one, times out
  // the others, lets the oldest go when descriptors run short, and a page gets in at once.
  void the_front_door_holds_against_endless_and_slow_heads() {
    Server server({}, 256);
    const qint64 before = server.rss_kb();
    QTcpSocket endless;
    endless.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    QVERIFY(endless.waitForConnected(5000));
    endless.write("GET / HTTP/1.1\r\nX-Largo: ");
    QByteArray answer;
    for (int i = 0; i < 256 && endless.state() == QAbstractSocket::ConnectedState; ++i) {
      endless.write(QByteArray(4096, 'a'));
      endless.waitForBytesWritten(100);
      answer += endless.readAll();
    }
    QTRY_VERIFY_WITH_TIMEOUT((answer += endless.readAll()).startsWith("HTTP/1.1 431"), 5000);
    QVERIFY(server.rss_kb() - before < kFewMegabytes);
    // A head just under the cap is served.
    QVERIFY(http(server.port(), "GET /ocho/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Largo: " +
                                    QByteArray(15000, 'a') + "\r\nConnection: close\r\n\r\n")
                .startsWith("HTTP/1.1 200"));

    Download download(server.port());
    QVERIFY(download.goes_on());
#if defined(__SANITIZE_ADDRESS__)
    // At the limit the sanitizers' own checks fail for want of a descriptor (UBSan probes memory
    // through a pipe, and reports a sound object as one of no known type).
    QSKIP("the sanitizers need descriptors of their own at the limit");
#endif
    // Far more dripping heads than the server has descriptors for.
    std::vector<std::unique_ptr<QTcpSocket>> drips;
    for (int i = 0; i < 400; ++i) {
      drips.push_back(std::make_unique<QTcpSocket>());
      drips.back()->connectToHost(QStringLiteral("127.0.0.1"), server.port());
    }
    for (auto& drip : drips) {
      if (drip->waitForConnected(2000)) drip->write("GET / HTTP/1.1\r\nHost: 127");
    }
    // Past the age at which a head that is not whole may be let go for another.
    QTest::qWait(1000);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(http_get(server.port(), "/ocho/").startsWith("HTTP/1.1 200"));
    for (const QByteArray& file : named_by("ocho"))
      QVERIFY2(http_get(server.port(), file).startsWith("HTTP/1.1 200"), file.constData());
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    // Ten seconds after it began, no head is left waiting.
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(drips.begin(), drips.end(),
                                          [](const auto& d) {
                                            d->readAll();
                                            return d->state() == QAbstractSocket::ConnectedState;
                                          }),
                             15000);
    QVERIFY(server.running());
    QVERIFY2(download.goes_on(), qPrintable(download.said()));
  }

  // One address opening connection after connection is refused past its cap, at once.
  void one_address_is_capped_against_floods() {
    Server server({QStringLiteral("--max-per-address"), QStringLiteral("3")});
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i) {
      held.push_back(std::make_unique<QTcpSocket>());
      held.back()->connectToHost(QStringLiteral("127.0.0.1"), server.port());
      QVERIFY(held.back()->waitForConnected(2000));
    }
    QTest::qWait(200);
    QVERIFY(http_get(server.port(), "/").startsWith("HTTP/1.1 429"));
    held.clear();
    QTRY_VERIFY_WITH_TIMEOUT(http_get(server.port(), "/").startsWith("HTTP/1.1 200"), 5000);
  }

  // Every descriptor held by connections too young to let go for another: the descriptor kept
  // in reserve answers that the server is full, and nothing spins. Then held by downloads
  // under way (their clients not reading): a page asked for is told the same, never that it is
  // missing. Once they go, pages are served again.
  void at_the_descriptor_limit_the_server_says_it_is_full() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own checks need descriptors of their own at the limit.
    QSKIP("the sanitizers need descriptors of their own at the limit");
#endif
    const QByteArray full = "HTTP/1.1 503 Service Unavailable";
    const QByteArray said = "El servidor está lleno. Inténtelo más tarde.";
    Server server({}, 32);
    QVERIFY(server.port() != 0);
    const qint64 cpu = server.cpu_ms();
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QByteArray answer;
    for (int i = 0; i < 40 && answer.isEmpty(); ++i) {
      held.push_back(std::make_unique<QTcpSocket>());
      held.back()->connectToHost(QStringLiteral("127.0.0.1"), server.port());
      QVERIFY(held.back()->waitForConnected(2000));
      if (held.back()->waitForReadyRead(20)) answer = held.back()->readAll();
    }
    QVERIFY2(answer.startsWith(full) && answer.contains(said), answer.constData());
    QTest::qWait(300);
    QVERIFY2(server.cpu_ms() - cpu < 500, qPrintable(QString::number(server.cpu_ms() - cpu)));
    held.clear();

    QByteArray answers;
    for (int i = 0; i < 40 && !answers.contains(full); ++i) {
      held.push_back(std::make_unique<QTcpSocket>());
      held.back()->setReadBufferSize(64);
      held.back()->connectToHost(QStringLiteral("127.0.0.1"), server.port());
      QVERIFY(held.back()->waitForConnected(2000));
      // More than the kernel's buffers take: its answer stays in flight, its file open.
      held.back()->write(kFontRequest.repeated(10));
      held.back()->flush();
      if (held.back()->waitForReadyRead(500))
        answers += held.back()->read(40).split('\r').front() + '\n';
    }
    QVERIFY2(answers.contains(full), answers.constData());
    QVERIFY2(!answers.contains("HTTP/1.1 404"), answers.constData());
    held.clear();
    QTRY_VERIFY_WITH_TIMEOUT(http_get(server.port(), "/ocho/").startsWith("HTTP/1.1 200"), 10000);
    QVERIFY(server.running());
  }

  // HEAD is what health checks send; other methods are not allowed; every page has its icon.
  void methods_answer_as_http_says() {
    Server server;
    const QByteArray get =
        http(server.port(), "GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    const QByteArray head =
        http(server.port(), "HEAD / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    QVERIFY(head.startsWith("HTTP/1.1 200"));
    QVERIFY(head.endsWith("\r\n\r\n"));
    const auto length = [](const QByteArray& answer) {
      return QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
          .match(QString::fromLatin1(answer))
          .captured(1);
    };
    QCOMPARE(length(head), length(get));
    QVERIFY(!length(get).isEmpty());
    for (const char* method : {"OPTIONS", "PUT", "POST", "DELETE", "BREW"}) {
      const QByteArray answer =
          http(server.port(),
               QByteArray(method) + " /ocho/ HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
      QVERIFY2(answer.startsWith("HTTP/1.1 405"), method);
      QVERIFY2(answer.contains("Allow: GET, HEAD"), method);
    }
    QVERIFY(
        http(server.port(), "PUT /sin-programa HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")
            .startsWith("HTTP/1.1 404"));
    QVERIFY(
        http(server.port(),
             "GET /ocho/ HTTP/1.1\r\nHost: a\r\n\r\nGET /dos/ HTTP/1.1\r\nHost: a\r\nConnection: "
             "close\r\n\r\n")
            .count("HTTP/1.1 200") == 2);
    QVERIFY(http(server.port(), "GARBAGE\r\n\r\n").startsWith("HTTP/1.1 400"));
    // A tab in the request line is no separator, nor part of the target.
    QVERIFY(http(server.port(), "GET /ocho/\tx HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")
                .startsWith("HTTP/1.1 400"));
    const QByteArray icon = http_get(server.port(), "/icons/seis.svg");
    QVERIFY(icon.startsWith("HTTP/1.1 200"));
    QVERIFY(icon.contains("Content-Type: image/svg+xml"));
    QVERIFY(icon.contains("<title>seis</title>"));
    QVERIFY(named_by("seis").contains("/icons/seis.svg"));
  }

  // A class of 30 behind one address, each pupil opening the eight programs at once over the
  // six connections a browser keeps to one server, each file once (the browser keeps it for
  // the other tabs): every page and every file it names comes whole, and none is refused.
  void a_class_behind_one_address_opens_every_program() {
    Server server;
    QList<QByteArray> files;
    for (const char* name : {"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho"}) {
      const QByteArray program(name);
      for (const QByteArray& file : QList<QByteArray>{'/' + program + '/'} + named_by(program)) {
        if (!files.contains(file)) files.append(file);
      }
    }
    QVERIFY(files.size() > 8 + 4);
    struct Lane {
      QTcpSocket socket;
      QByteArray tail;
      int answered = 0;
      bool refused = false;
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    int expected = 0;
    const QByteArray whole = "HTTP/1.1 200 OK\r\n";
    for (int pupil = 0; pupil < 30; ++pupil) {
      for (int lane = 0; lane < 6; ++lane) {
        QByteArray requests;
        for (qsizetype i = lane; i < files.size(); i += 6) {
          requests += "GET " + files[i] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
          ++expected;
        }
        auto& one = *lanes.emplace_back(std::make_unique<Lane>());
        QObject::connect(&one.socket, &QTcpSocket::readyRead, [&one, &whole] {
          // Heads counted across the pieces' edges.
          const QByteArray seen = one.tail + one.socket.readAll();
          one.answered += static_cast<int>(seen.count(whole));
          one.refused = one.refused || seen.contains("HTTP/1.1 4") || seen.contains("HTTP/1.1 5");
          one.tail = seen.right(whole.size() - 1);
        });
        one.socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        one.socket.write(requests);
      }
    }
    const auto answered = [&] {
      int sum = 0;
      for (const auto& lane : lanes)
        sum += lane->answered;
      return sum;
    };
    const auto refused = [&] {
      return std::any_of(lanes.begin(), lanes.end(),
                         [](const auto& lane) { return lane->refused; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered() == expected || refused(), 30000);
    QVERIFY(!refused());
    QCOMPARE(answered(), expected);
    QVERIFY(server.running());
  }

  // SIGTERM, as systemd stops the unit: the server exits cleanly at once, a download under way
  // or not.
  void sigterm_ends_cleanly() {
    Server server;
    Download download(server.port());
    QVERIFY(download.goes_on());
    ::kill(static_cast<pid_t>(server.process().processId()), SIGTERM);
    QVERIFY(server.process().waitForFinished(3000));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
  }

  // The build's site, as installed: the whole policy, the cache rules, and nothing outside it.
  void only_what_is_served_is_found() {
    Server server;
    const QByteArray page = http_get(server.port(), "/ocho/");
    QVERIFY(page.startsWith("HTTP/1.1 200"));
    // Each header whole, to its line's end: the policy allows nothing more than it names.
    for (const char* header :
         {"Content-Security-Policy: default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; "
          "style-src 'self'; font-src 'self'; img-src 'self'; connect-src 'self'; "
          "worker-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'; "
          "frame-ancestors 'none'\r\n",
          "X-Content-Type-Options: nosniff\r\n", "X-Frame-Options: DENY\r\n",
          "Referrer-Policy: no-referrer\r\n", "Cache-Control: no-cache\r\n",
          "Content-Type: text/html; charset=utf-8\r\n"})
      QVERIFY2(page.contains(header), header);
    const QByteArray tag = QRegularExpression(QStringLiteral("ETag: (\"[^\"]+\")"))
                               .match(QString::fromLatin1(page))
                               .captured(1)
                               .toLatin1();
    QVERIFY(!tag.isEmpty());
    QVERIFY(http(server.port(), "GET /ocho/ HTTP/1.1\r\nHost: a\r\nIf-None-Match: " + tag +
                                    "\r\nConnection: close\r\n\r\n")
                .startsWith("HTTP/1.1 304"));
    QVERIFY(http_get(server.port(), "/ocho").contains("Location: /ocho/\r\n"));
    for (const char* file : {"/", "/sw.js", "/offline.js", "/forms.js", "/fonts/lato-black.ttf"})
      QVERIFY2(http_get(server.port(), file).startsWith("HTTP/1.1 200"), file);
    for (const char* target :
         {"/sin-programa", "/fonts/../../../etc/passwd", "/fonts/%2e%2e/%2e%2e/etc/passwd",
          "/fonts//usr/share/fonts/truetype/lato/Lato-Black.ttf", "/../../etc/passwd", "/ws/ocho",
          "/ocho/../../etc/passwd", "/static/page.js", "/.git/config"}) {
      QVERIFY2(http_get(server.port(), target).startsWith("HTTP/1.1 404"), target);
    }
    // What was a WebSocket is a plain request now: no upgrade, nothing kept open.
    QVERIFY(http(server.port(),
                 "GET /ocho/ HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: "
                 "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 13\r\n\r\n")
                .startsWith("HTTP/1.1 200"));
  }

  // --site: that folder's files and nothing else; one with no index.html is refused at start.
  void another_site_folder_is_served_as_it_stands() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ocho")));
    for (const char* name : {"index.html", "ocho/index.html"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("<!DOCTYPE html>") + name);
    }
    Server server({QStringLiteral("--site"), dir.path()});
    QVERIFY(server.port() != 0);
    QVERIFY(http_get(server.port(), "/ocho/").endsWith("<!DOCTYPE html>ocho/index.html"));
    QVERIFY(http_get(server.port(), "/seis/").startsWith("HTTP/1.1 404"));
    QProcess none;
    none.start(QStringLiteral(FORMS_WEB_SERVER),
               {QStringLiteral("--site"), dir.filePath(QStringLiteral("ocho/nada")),
                QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(none.waitForFinished(5000));
    QCOMPARE(none.exitCode(), 1);
    QVERIFY(none.readAllStandardError().contains("no hay un sitio"));
  }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "server_test.moc"
