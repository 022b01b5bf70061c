// The server against clients that are not our page: hostile messages, a wrong origin, the caps,
// the idle timeout and requests for what is not served. Each case has one defined outcome, and
// a session that behaves stays untouched by what happens to another.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <memory>

namespace {

// A server of this build on a port of its own, with its log.
class Server {
 public:
  explicit Server(const QStringList& options = {}) {
    process_.setProgram(QStringLiteral(FORMS_WEB_SERVER));
    process_.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                      QStringLiteral("--spare"), QStringLiteral("0")} +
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
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  QString log() {
    log_ += QString::fromUtf8(process_.readAllStandardError());
    return log_;
  }
  bool running() const { return process_.state() == QProcess::Running; }
  // The session processes the server has started, open or spare.
  QSet<QString> children() const {
    QSet<QString> pids;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(process_.processId()));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile file(tasks.filePath(task + QStringLiteral("/children")));
      if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& pid : file.readAll().split(' '))
          if (!pid.trimmed().isEmpty()) pids.insert(QString::fromLatin1(pid.trimmed()));
      }
    }
    return pids;
  }

 private:
  QProcess process_;
  quint16 port_ = 0;
  QString log_;
};

// A WebSocket client of a program's session, as a page would be, that keeps what it is sent.
class Client {
 public:
  Client(const Server& server, const QString& program, const QString& origin = {})
      : socket_(origin.isNull() ? server.origin() : origin) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { messages_.append(text); });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/%2").arg(server.port()).arg(program)));
  }
  QWebSocket& socket() { return socket_; }
  // The messages of one type, parsed.
  QList<QJsonObject> of(const QString& type) const {
    QList<QJsonObject> found;
    for (const QString& text : messages_) {
      const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
      if (message.value(QLatin1String("type")).toString() == type) found.append(message);
    }
    return found;
  }
  bool opened() {
    return QTest::qWaitFor([this] { return !of(QStringLiteral("form")).isEmpty(); }, 10000);
  }
  bool closed() {
    return QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                           10000);
  }
  QString reason() const {
    const auto ends = of(QStringLiteral("end"));
    return ends.isEmpty() ? QString() : ends.front().value(QLatin1String("reason")).toString();
  }
  void send(const QJsonObject& message) {
    socket_.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
  }
  // A press the session must answer: ocho's verdict on what its box holds.
  bool answers() {
    const auto before = of(QStringLiteral("box")).size();
    send({{"type", "press"}, {"control", "Command1"}, {"seq", ++seq_}});
    return QTest::qWaitFor([&] { return of(QStringLiteral("box")).size() > before; }, 5000);
  }

 private:
  QWebSocket socket_;
  QStringList messages_;
  int seq_ = 1000;
};

// The raw answer to one HTTP request line.
QByteArray http_get(quint16 port, const QByteArray& target) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!socket.waitForConnected(5000)) return {};
  socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  while (socket.waitForReadyRead(3000))
    answer += socket.readAll();
  return answer;
}

}  // namespace

class ServerTest : public QObject {
  Q_OBJECT

 private slots:
  void hostile_messages_end_only_their_session_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");  // what the page is told
    QTest::addColumn<int>("code");        // the close frame's code
    QTest::addColumn<QString>("cause");   // what the log says
    const auto row = [](const char* name, const QString& message, const char* reason, int code,
                        const char* cause) {
      QTest::newRow(name) << message << QString::fromUtf8(reason) << code
                          << QString::fromUtf8(cause);
    };
    row("not JSON", "{\"type\":", "La página envió un mensaje mal formado.", 1002,
        "mensaje mal formado");
    row("not an object", "[1,2]", "La página envió un mensaje mal formado.", 1002,
        "mensaje mal formado");
    row("unknown type", R"({"type":"exec","seq":1})", "La página envió un mensaje desconocido.",
        1008, "mensaje desconocido");
    row("no such control", R"({"type":"press","control":"cmdBorrar","seq":1})",
        "no existe el control cmdBorrar", 1008, "no existe el control cmdBorrar");
    row("edit of a label",
        R"({"type":"edit","control":"Label1","text":"x","origin":"typed","seq":1})",
        "se edita solo un cuadro de texto", 1008, "se edita solo un cuadro de texto");
    row("edit of unknown origin",
        R"({"type":"edit","control":"txtNumero","text":"x","origin":"telepathy","seq":1})",
        "una edición de origen desconocido", 1008, "una edición de origen desconocido");
    row("text not a string",
        R"({"type":"edit","control":"txtNumero","text":7,"origin":"typed","seq":1})",
        "una edición necesita un texto y su origen", 1008, "una edición necesita");
    row("caret past the text",
        R"({"type":"edit","control":"txtNumero","text":"12","origin":"typed","caret":3,"seq":1})",
        "la posición del cursor no está en el texto", 1008, "la posición del cursor");
    row("undo without its way", R"({"type":"undo","control":"txtNumero","seq":1})",
        "falta si se deshace o se rehace", 1008, "falta si se deshace");
    row("no number", R"({"type":"tab","forward":true})", "falta el número de orden del mensaje",
        1008, "falta el número de orden");
    row("negative number", R"({"type":"tab","forward":true,"seq":-1})",
        "falta el número de orden del mensaje", 1008, "falta el número de orden");
    row("tab without direction", R"({"type":"tab","seq":1})", "falta la dirección del tabulador",
        1008, "falta la dirección del tabulador");
  }

  void hostile_messages_end_only_their_session() {
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QFETCH(int, code);
    QFETCH(QString, cause);
    Server server;
    QVERIFY(server.port() != 0);
    Client bystander(server, QStringLiteral("ocho"));
    Client hostile(server, QStringLiteral("ocho"));
    QVERIFY(bystander.opened());
    QVERIFY(hostile.opened());
    hostile.socket().sendTextMessage(message);
    QVERIFY(hostile.closed());
    QCOMPARE(hostile.reason(), reason);
    QCOMPARE(static_cast<int>(hostile.socket().closeCode()), code);
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("termina: ocho")), 5000);
    QVERIFY2(server.log().contains(cause), qPrintable(server.log()));
    QVERIFY(server.running());
    QVERIFY(bystander.answers());
  }

  void a_binary_message_a_huge_one_and_a_flood_end_their_session() {
    Server server({QStringLiteral("--max-message"), QStringLiteral("65536")});
    Client bystander(server, QStringLiteral("ocho"));
    Client binary(server, QStringLiteral("ocho"));
    Client huge(server, QStringLiteral("ocho"));
    Client flood(server, QStringLiteral("ocho"));
    for (Client* c : {&bystander, &binary, &huge, &flood})
      QVERIFY(c->opened());
    binary.socket().sendBinaryMessage("\x01\x02");
    huge.send({{"type", "edit"},
               {"control", "txtNumero"},
               {"text", QString(70000, u'1')},
               {"origin", "pasted"},
               {"seq", 1}});
    for (int i = 1; i <= 5000; ++i)
      flood.send({{"type", "tab"}, {"forward", true}, {"seq", i}});
    for (Client* c : {&binary, &huge, &flood})
      QVERIFY(c->closed());
    QCOMPARE(binary.socket().closeCode(), QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    QCOMPARE(huge.socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    // The flood's last frames may reach a socket already closed, and the reset that answers them
    // can overtake the reason on its way: the log is where the outcome stands.
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("demasiados mensajes")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("mensaje demasiado grande")),
                             5000);
    // The log line may come a moment after the page is closed.
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("mensaje binario")), 5000);
    QVERIFY(bystander.answers());
  }

  void a_paste_of_a_megabyte_into_a_box_without_a_limit_stands() {
    Server server;
    Client client(server, QStringLiteral("ocho"));
    QVERIFY(client.opened());
    // Past the box's own limit nothing is put back: the model took it all.
    const QString text = QStringLiteral("97") + QString(1024 * 1024, u' ');
    client.send({{"type", "edit"},
                 {"control", "txtNumero"},
                 {"text", text},
                 {"origin", "pasted"},
                 {"seq", 1}});
    QVERIFY(client.answers());
    QCOMPARE(client.of(QStringLiteral("box")).front().value(QLatin1String("message")).toString(),
             QStringLiteral("si es primo"));
    for (const QJsonObject& update : client.of(QStringLiteral("update")))
      QVERIFY(!QJsonDocument(update).toJson().contains("\"op\":\"text\",\"value\":\"97"));
  }

  void harmless_oddities_change_nothing() {
    Server server;
    Client client(server, QStringLiteral("ocho"));
    QVERIFY(client.opened());
    // A close for a box that is not open, a focus and a press the model refuses, are answered,
    // not fatal.
    client.send({{"type", "close"}, {"box", 99}, {"seq", 1}});
    client.send({{"type", "focus"}, {"control", "Label1"}, {"seq", 2}});
    client.send({{"type", "press"}, {"control", "txtNumero"}, {"seq", 3}});
    QVERIFY(client.answers());
    QCOMPARE(client.socket().state(), QAbstractSocket::ConnectedState);
  }

  void a_page_of_another_origin_is_refused() {
    Server server({QStringLiteral("--allow-origin"), QStringLiteral("https://aula.example.org")});
    Client stranger(server, QStringLiteral("ocho"), QStringLiteral("http://evil.example"));
    QVERIFY(stranger.closed());
    QCOMPARE(stranger.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(stranger.of(QStringLiteral("form")).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("origen no permitido")), 5000);
    Client proxied(server, QStringLiteral("ocho"), QStringLiteral("https://aula.example.org"));
    QVERIFY(proxied.opened());
  }

  void the_caps_refuse_with_a_reason() {
    Server server({QStringLiteral("--max-sessions"), QStringLiteral("2"),
                   QStringLiteral("--max-per-client"), QStringLiteral("1")});
    Client first(server, QStringLiteral("ocho"));
    QVERIFY(first.opened());
    Client second(server, QStringLiteral("dos"));
    QVERIFY(second.closed());
    QCOMPARE(second.reason(), QStringLiteral("Este equipo tiene ya 1 sesiones abiertas, su máximo. "
                                             "Cierre alguna página e inténtelo de nuevo."));
    QCOMPARE(second.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QVERIFY(first.answers());

    Server small({QStringLiteral("--max-sessions"), QStringLiteral("1")});
    Client one(small, QStringLiteral("uno"));
    QVERIFY(one.opened());
    Client two(small, QStringLiteral("uno"));
    QVERIFY(two.closed());
    QVERIFY(two.reason().startsWith(QStringLiteral("El servidor tiene ya 1 sesiones abiertas")));
  }

  void an_idle_session_ends() {
    Server server({QStringLiteral("--idle-timeout"), QStringLiteral("1")});
    Client client(server, QStringLiteral("ocho"));
    QVERIFY(client.opened());
    QVERIFY(client.closed());
    QCOMPARE(client.reason(), QStringLiteral("La sesión se cerró por inactividad."));
    // The server logs the end after it has closed the socket: wait for the line.
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("inactividad")), 5000);
  }

  // Pages arriving together each take a process started ahead, and the spares are started again.
  void pages_take_spares_and_the_spares_are_replaced() {
    Server server({QStringLiteral("--spare"), QStringLiteral("3")});
    QVERIFY(server.port() != 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.children().size(), 3, 5000);
    const QSet<QString> ready = server.children();
    std::vector<std::unique_ptr<Client>> pages;
    for (int i = 0; i < 3; ++i)
      pages.push_back(std::make_unique<Client>(server, QStringLiteral("ocho")));
    for (auto& page : pages)
      QVERIFY(page->opened());
    QTRY_VERIFY_WITH_TIMEOUT(server.log().count(QStringLiteral("empieza: ocho")) == 3, 5000);
    const auto started = QRegularExpression(QStringLiteral("empieza: ocho .* proceso (\\d+)"))
                             .globalMatch(server.log());
    QSet<QString> taken;
    for (auto it = started; it.hasNext();)
      taken.insert(it.next().captured(1));
    QCOMPARE(taken, ready);
    QTRY_COMPARE_WITH_TIMEOUT(server.children().size(), 6, 5000);
    for (auto& page : pages)
      QVERIFY(page->answers());
  }

  // A session program gone or unusable (a package upgrade replacing it, a copy lost): the page
  // that asks for a session is told, and the server and its other pages go on.
  void a_session_that_cannot_start_ends_only_its_page_data() {
    QTest::addColumn<bool>("removed");  // else left there, not executable
    QTest::newRow("missing") << true;
    QTest::newRow("not executable") << false;
  }
  void a_session_that_cannot_start_ends_only_its_page() {
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("ejercicios-web-session"));
    QVERIFY(QFile::copy(QStringLiteral(FORMS_WEB_SESSION), copy));
    Server server({QStringLiteral("--session"), copy});
    QVERIFY(server.port() != 0);
    Client bystander(server, QStringLiteral("ocho"));
    QVERIFY(bystander.opened());
    if (removed) {
      QVERIFY(QFile::remove(copy));
    } else {
      QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    }
    for (int i = 0; i < 3; ++i) {
      Client refused(server, QStringLiteral("seis"));
      QVERIFY(refused.closed());
      QCOMPARE(refused.reason(),
               QStringLiteral("El servidor no puede abrir la sesión ahora. Inténtelo más tarde."));
      QVERIFY(refused.of(QStringLiteral("form")).isEmpty());
    }
    QVERIFY(server.running());
    QVERIFY(bystander.answers());
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("no se pudo iniciar")), 5000);
  }

  void only_what_is_served_is_found() {
    Server server;
    const QByteArray page = http_get(server.port(), "/ocho");
    QVERIFY(page.startsWith("HTTP/1.1 200"));
    for (const char* header : {"Content-Security-Policy: default-src 'none'",
                               "X-Content-Type-Options: nosniff", "Cache-Control: no-store"})
      QVERIFY2(page.contains(header), header);
    QVERIFY(http_get(server.port(), "/fonts/lato-black.ttf").startsWith("HTTP/1.1 200"));
    for (const char* target :
         {"/nueve", "/fonts/../../../etc/passwd", "/fonts/%2e%2e/%2e%2e/etc/passwd",
          "/fonts//usr/share/fonts/truetype/lato/Lato-Black.ttf", "/static/../../etc/passwd",
          "/ws/ocho", "/ws/nueve", "/ocho/../../etc/passwd"}) {
      QVERIFY2(http_get(server.port(), target).startsWith("HTTP/1.1 404"), target);
    }
    Client unknown(server, QStringLiteral("nueve"));
    QVERIFY(unknown.closed());
    QVERIFY(unknown.of(QStringLiteral("form")).isEmpty());
  }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "server_test.moc"
