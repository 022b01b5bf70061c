// Two servers behind Debian's nginx, with the configuration a school is given
// (web/nginx/ejercicios-web.conf, only its addresses changed): new pages are spread over both,
// a resume reaches the server that holds its session, and a server that dies ends only its own
// pages, each told why, while the other's go on ticking.
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

quint16 free_port() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

QString nginx_program() {
  return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// One ejercicios-web, named by --node, that accepts pages of the proxy's origin.
class Node {
 public:
  Node(const QString& node, const QString& origin, quint16 port = 0) {
    process_.setProgram(QStringLiteral(FORMS_WEB_SERVER));
    process_.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                           QStringLiteral("--node"), node, QStringLiteral("--allow-origin"), origin,
                           QStringLiteral("--spare"), QStringLiteral("2")});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForReadyRead(10000)) return;
    const auto found = QRegularExpression(QStringLiteral(":(\\d+)/"))
                           .match(QString::fromUtf8(process_.readLine()));
    if (found.hasMatch()) port_ = found.captured(1).toUShort();
  }
  ~Node() { kill(); }
  quint16 port() const { return port_; }
  void kill() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  // As systemd stops it.
  void stop() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) kill();
  }

 private:
  QProcess process_;
  quint16 port_ = 0;
};

// nginx in the foreground from a directory of its own: its configuration, pid, logs and
// temporary files, never the system's.
class Nginx {
 public:
  Nginx(quint16 port, quint16 a, quint16 b) {
    QFile site(QStringLiteral(FORMS_NGINX_CONF));
    if (!site.open(QIODevice::ReadOnly)) return;
    QString conf = QString::fromUtf8(site.readAll());
    conf.replace(QStringLiteral("127.0.0.1:8081"), QStringLiteral("127.0.0.1:%1").arg(a));
    conf.replace(QStringLiteral("127.0.0.1:8082"), QStringLiteral("127.0.0.1:%1").arg(b));
    conf.replace(QStringLiteral("listen 80;"), QStringLiteral("listen 127.0.0.1:%1;").arg(port));
    conf.replace(QStringLiteral("listen [::]:80;"), QString());
    const QString dir = dir_.path();
    write(QStringLiteral("site.conf"), conf);
    // As root nginx would hand its workers to another user, who cannot enter this directory.
    write(QStringLiteral("nginx.conf"),
          QStringLiteral("%1worker_processes 1;\npid %2/nginx.pid;\nerror_log %2/error.log;\n"
                         "events { worker_connections 256; }\n"
                         "http {\n  access_log %2/access.log;\n"
                         "  client_body_temp_path %2/body;\n  proxy_temp_path %2/proxy;\n"
                         "  fastcgi_temp_path %2/fastcgi;\n  uwsgi_temp_path %2/uwsgi;\n"
                         "  scgi_temp_path %2/scgi;\n  include %2/site.conf;\n}\n")
              .arg(geteuid() == 0 ? QStringLiteral("user root;\n") : QString(), dir));
    process_.setProgram(nginx_program());
    process_.setArguments({QStringLiteral("-p"), dir, QStringLiteral("-e"),
                           dir + QStringLiteral("/error.log"), QStringLiteral("-c"),
                           dir + QStringLiteral("/nginx.conf"), QStringLiteral("-g"),
                           QStringLiteral("daemon off;")});
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    ready_ = QTest::qWaitFor(
        [port] {
          QTcpSocket probe;
          probe.connectToHost(QStringLiteral("127.0.0.1"), port);
          return probe.waitForConnected(200);
        },
        10000);
  }
  ~Nginx() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
  }
  bool ready() const { return ready_ && process_.state() == QProcess::Running; }
  QString error_log() const {
    QFile file(dir_.path() + QStringLiteral("/error.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  void write(const QString& name, const QString& text) {
    QFile file(dir_.path() + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  }

  QTemporaryDir dir_;
  QProcess process_;
  bool ready_ = false;
};

// A page's WebSocket through the proxy, keeping what it is sent.
class Page {
 public:
  Page(quint16 port, const QString& path) : socket_(origin(port)) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
      messages_.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
  }
  static QString origin(quint16 port) { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
  QList<QJsonObject> of(const QString& type) const {
    QList<QJsonObject> found;
    for (const QJsonObject& m : messages_)
      if (m.value(QLatin1String("type")).toString() == type) found.append(m);
    return found;
  }
  bool got(const QString& type, int timeout = 10000) const {
    return QTest::qWaitFor([&] { return !of(type).isEmpty(); }, timeout);
  }
  QString token() const {
    const auto s = of(QStringLiteral("session"));
    return s.isEmpty() ? QString() : s.front().value(QLatin1String("token")).toString();
  }
  QString node() const { return token().section(QLatin1Char('.'), 0, 0); }
  void send(QJsonObject message) {
    message.insert(QStringLiteral("seq"), ++seq_);
    socket_.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
  }
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  void drop() { socket_.abort(); }
  qsizetype updates() const { return of(QStringLiteral("update")).size(); }
  int acked() const {
    int ack = 0;
    for (const QJsonObject& u : of(QStringLiteral("update")))
      ack = std::max(ack, u.value(QLatin1String("ack")).toInt());
    return ack;
  }

 private:
  QWebSocket socket_;
  QList<QJsonObject> messages_;
  int seq_ = 0;
};

QString text_of(const QJsonObject& form, const QString& control) {
  for (const QJsonValue& c : form.value(QLatin1String("controls")).toArray())
    if (c[QLatin1String("name")].toString() == control) return c[QLatin1String("text")].toString();
  return QStringLiteral("(no está)");
}

}  // namespace

class NginxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    port_ = free_port();
    a_ = std::make_unique<Node>(QStringLiteral("a"), Page::origin(port_));
    b_ = std::make_unique<Node>(QStringLiteral("b"), Page::origin(port_));
    QVERIFY(a_->port() != 0 && b_->port() != 0);
    nginx_ = std::make_unique<Nginx>(port_, a_->port(), b_->port());
    QVERIFY2(nginx_->ready(), qPrintable(nginx_->error_log()));
  }

  // Pages spread over both; each comes back to its own server, which has kept what it typed.
  void resume_reaches_the_server_that_holds_the_session() {
    for (const QString& node : {QStringLiteral("a"), QStringLiteral("b")}) {
      std::vector<std::unique_ptr<Page>> pages;
      for (int i = 0; i < 6; ++i) {
        pages.push_back(std::make_unique<Page>(port_, QStringLiteral("/ws/ocho")));
        QVERIFY(pages.back()->got(QStringLiteral("form")));
      }
      QMap<QString, int> per_node;
      for (const auto& page : pages)
        ++per_node[page->node()];
      QCOMPARE(per_node.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
      QVERIFY2(per_node.value(QStringLiteral("a")) >= 2 && per_node.value(QStringLiteral("b")) >= 2,
               qPrintable(QString::number(per_node.value(QStringLiteral("a")))));
      Page* page = nullptr;
      for (const auto& p : pages)
        if (p->node() == node) page = p.get();
      page->send(
          {{"type", "edit"}, {"control", "txtNumero"}, {"text", node + "12"}, {"origin", "typed"}});
      // Taken before the drop: the session answers every action.
      QVERIFY(QTest::qWaitFor([page] { return page->acked() >= 1; }, 10000));
      page->drop();
      // The other server's pages close: a proxy that balanced the resume would send it there.
      std::erase_if(pages, [&node](const auto& p) { return p->node() != node; });
      QTest::qWait(300);
      Page back(port_, QStringLiteral("/ws/ocho?resume=") + page->token());
      QVERIFY2(back.got(QStringLiteral("form")), qPrintable(nginx_->error_log()));
      QVERIFY(back.of(QStringLiteral("end")).isEmpty());
      QCOMPARE(back.token(), page->token());
      QCOMPARE(back.of(QStringLiteral("resumed")).front().value(QLatin1String("ack")).toInt(), 1);
      QCOMPARE(text_of(back.of(QStringLiteral("form")).front(), QStringLiteral("txtNumero")),
               node + "12");
    }
  }

  // A server stopped (SIGTERM, as systemd stops it) tells its pages; one killed outright cannot,
  // and its pages learn it when they come back through the proxy. Either way the other's pages
  // tick on; new pages open on the one that is left.
  void a_server_that_goes_ends_only_its_own_pages_data() {
    QTest::addColumn<bool>("crash");
    QTest::newRow("detenido") << false;
    QTest::newRow("matado") << true;
  }
  void a_server_that_goes_ends_only_its_own_pages() {
    QFETCH(bool, crash);
    std::vector<std::unique_ptr<Page>> pages;
    for (int i = 0; i < 4; ++i) {
      pages.push_back(std::make_unique<Page>(port_, QStringLiteral("/ws/seis")));
      Page& page = *pages.back();
      QVERIFY(page.got(QStringLiteral("form")));
      page.send({{"type", "edit"}, {"control", "txtNumero"}, {"text", "60"}, {"origin", "typed"}});
      page.send({{"type", "press"}, {"control", "cmdMostrar"}});
    }
    const auto on = [&pages](const QString& node) {
      std::vector<Page*> found;
      for (const auto& p : pages)
        if (p->node() == node) found.push_back(p.get());
      return found;
    };
    QVERIFY(!on(QStringLiteral("a")).empty() && !on(QStringLiteral("b")).empty());
    const quint16 a_port = a_->port();
    if (crash) {
      a_->kill();
    } else {
      a_->stop();
    }
    for (Page* page : on(QStringLiteral("a"))) {
      QTRY_VERIFY_WITH_TIMEOUT(!page->connected(), 5000);
      if (!crash) {
        QCOMPARE(page->of(QStringLiteral("end")).value(0).value(QLatin1String("reason")).toString(),
                 QStringLiteral("El servidor se ha detenido."));
        continue;
      }
      QVERIFY(page->of(QStringLiteral("end")).isEmpty());
      // What the page's connection does next: it asks for its session back.
      Page back(port_, QStringLiteral("/ws/seis?resume=") + page->token());
      QVERIFY2(back.got(QStringLiteral("end")), qPrintable(nginx_->error_log()));
      const QJsonObject end = back.of(QStringLiteral("end")).front();
      QCOMPARE(end.value(QLatin1String("reason")).toString(),
               QStringLiteral("La sesión ya terminó."));
      QCOMPARE(end.value(QLatin1String("resumable")).toBool(true), false);
    }
    for (Page* page : on(QStringLiteral("b"))) {
      const qsizetype before = page->updates();
      QTRY_VERIFY_WITH_TIMEOUT(page->updates() >= before + 2, 4000);
      QVERIFY(page->connected());
      QVERIFY(page->of(QStringLiteral("end")).isEmpty());
    }
    if (!crash) {
      // Back for the next row, where it was. Not asked for a new page meanwhile: nginx would
      // leave it out of the group for a while.
      a_ = std::make_unique<Node>(QStringLiteral("a"), Page::origin(port_), a_port);
      QCOMPARE(a_->port(), a_port);
      return;
    }
    Page fresh(port_, QStringLiteral("/ws/seis"));
    QVERIFY2(fresh.got(QStringLiteral("form")), qPrintable(nginx_->error_log()));
    QCOMPARE(fresh.node(), QStringLiteral("b"));
  }

  void cleanupTestCase() {
    nginx_.reset();
    a_.reset();
    b_.reset();
  }

 private:
  quint16 port_ = 0;
  std::unique_ptr<Node> a_;
  std::unique_ptr<Node> b_;
  std::unique_ptr<Nginx> nginx_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (nginx_program().isEmpty()) {
    std::fprintf(stderr, "OMITIDA: no hay nginx; el paquete nginx lo trae.\n");
    return 77;
  }
  NginxTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "nginx_test.moc"
