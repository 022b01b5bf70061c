// The nginx site a school is given (web/nginx/ejercicios-web.conf, only its address and root
// changed) serving the build's site folder as the package installs it, its faces links to the
// system's font files: every page and what it names, with the headers ejercicios-web sends and
// the same cache rules, and nothing it should not serve. No ejercicios-web runs.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

// Port 0 lets the system choose. The probe stops listening when it is destroyed on return, which
// leaves the port for nginx to bind.
quint16 free_port() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Given explicit folders, findExecutable() looks in those and not in PATH. The result is empty
// when nginx is in neither, which main() turns into a skipped run.
QString nginx_program() {
  return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// nginx in the foreground from a directory of its own: its configuration, pid, logs and
// temporary files, never the system's.
class Nginx {
 public:
  // Each early return leaves ready_ false, so a failed start is seen through ready() and not by an
  // exception.
  Nginx(quint16 port, const QString& root) {
    QFile site(QStringLiteral(FORMS_NGINX_CONF));
    if (!site.open(QIODevice::ReadOnly)) return;
    QString conf = QString::fromUtf8(site.readAll());
    // These texts must match the configuration letter for letter: replace() leaves the text as it
    // is when it finds nothing, and nginx would then start with the installed root or port.
    conf.replace(QStringLiteral("root /usr/share/ejercicios-web;"),
                 QStringLiteral("root %1;").arg(root));
    conf.replace(QStringLiteral("listen 80;"), QStringLiteral("listen 127.0.0.1:%1;").arg(port));
    // The IPv6 line goes altogether, so the test needs neither port 80 nor IPv6.
    conf.replace(QStringLiteral("listen [::]:80;"), QString());
    const QString dir = dir_.path();
    write(QStringLiteral("site.conf"), conf);
    // As root nginx would hand its workers to another user, who cannot enter this directory.
    write(QStringLiteral("nginx.conf"),
          QStringLiteral("%1worker_processes 1;\npid %2/nginx.pid;\nerror_log %2/error.log;\n"
                         "events { worker_connections 256; }\n"
                         "http {\n  include /etc/nginx/mime.types;\n  access_log %2/access.log;\n"
                         "  client_body_temp_path %2/body;\n  proxy_temp_path %2/proxy;\n"
                         "  fastcgi_temp_path %2/fastcgi;\n  uwsgi_temp_path %2/uwsgi;\n"
                         "  scgi_temp_path %2/scgi;\n  include %2/site.conf;\n}\n")
              .arg(geteuid() == 0 ? QStringLiteral("user root;\n") : QString(), dir));
    process_.setProgram(nginx_program());
    // `-e` sends even the messages from before the configuration is read to this directory's log.
    // `daemon off;` keeps nginx as the direct child: otherwise it would fork and the first process
    // would end, leaving state() not Running and terminate() with nothing to stop.
    process_.setArguments({QStringLiteral("-p"), dir, QStringLiteral("-e"),
                           dir + QStringLiteral("/error.log"), QStringLiteral("-c"),
                           dir + QStringLiteral("/nginx.conf"), QStringLiteral("-g"),
                           QStringLiteral("daemon off;")});
    // What nginx prints itself appears in the test's own output.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    // The state turns Running only as the start is noticed; a probe that connects first would
    // find it still Starting.
    if (!process_.waitForStarted(10000)) return;
    // Started does not mean listening yet, so connections are tried, each for up to 200 ms, until
    // one succeeds or 10 seconds pass.
    ready_ = QTest::qWaitFor(
        [port] {
          QTcpSocket probe;
          probe.connectToHost(QStringLiteral("127.0.0.1"), port);
          return probe.waitForConnected(200);
        },
        10000);
  }
  // Asks first and kills after 5 seconds. This body runs before the members are destroyed, so
  // nginx is told to stop while its directory still exists.
  ~Nginx() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
  }
  // Both halves are needed: the probe only shows that something answered on the port, and the
  // state shows that this nginx is still alive.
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

  // Declared before process_ so that it is destroyed after it: the directory outlasts the process
  // that writes in it.
  QTemporaryDir dir_;
  QProcess process_;
  bool ready_ = false;
};

// Reads until the server closes or 3 seconds pass without data, so a request should ask for
// `Connection: close` or it costs that wait. No connection gives an empty answer, which fails the
// callers' startsWith() checks.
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

// The target is sent exactly as written, with no normalising, so `/../../etc/passwd` reaches nginx
// with its dots. `more` must be whole header lines, each with its own CRLF.
QByteArray get(quint16 port, const QByteArray& target, const QByteArray& more = {}) {
  return http(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + more +
                        "Connection: close\r\n\r\n");
}

}  // namespace

// Qt Test runs initTestCase() first and skips the other slots if it fails. They share one folder,
// port and nginx, and only read from them, so none depends on another having run.
class NginxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The folder as installed: the build's site, its faces links to the system's font files, and
    // a file named by its hash.
    QVERIFY(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-r"), QStringLiteral(FORMS_WEB_SITE),
                               root_.filePath(QStringLiteral("site"))}) == 0);
    const QDir fonts(root_.filePath(QStringLiteral("site/fonts")));
    const QMap<QString, QString> links{
        {QStringLiteral("lato-black.ttf"), QStringLiteral("lato/Lato-Black.ttf")},
        {QStringLiteral("symbola.ttf"), QStringLiteral("ancient-scripts/Symbola_hint.ttf")}};
    for (auto link = links.begin(); link != links.end(); ++link) {
      // The build's own copy has to go first, as link() does not replace an existing file. The
      // check also shows that the site really has a face of that name.
      QVERIFY(QFile::remove(fonts.filePath(link.key())));
      QVERIFY(QFile::link(QStringLiteral("/usr/share/fonts/truetype/") + link.value(),
                          fonts.filePath(link.key())));
    }
    // The hidden file is really there, so a 404 for it later comes from the rule on names and not
    // from its absence.
    for (const char* name : {"site/forms.0123abcd.js", "site/.oculto"}) {
      QFile file(root_.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
    port_ = free_port();
    // Started only once the folder is complete. If it is not ready, its error log becomes the
    // failure's message.
    nginx_ = std::make_unique<Nginx>(port_, root_.filePath(QStringLiteral("site")));
    QVERIFY2(nginx_->ready(), qPrintable(nginx_->error_log()));
  }

  void every_page_and_what_it_names_is_served() {
    for (const char* program : {"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho"}) {
      const QByteArray page = get(port_, QByteArray("/") + program + '/');
      QVERIFY2(page.startsWith("HTTP/1.1 200"), program);
      for (const char* header :
           {"Content-Security-Policy: default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; "
            "style-src 'self'; font-src 'self'; img-src 'self'; connect-src 'self'; "
            "worker-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'; "
            "frame-ancestors 'none'\r\n",
            "X-Content-Type-Options: nosniff\r\n", "X-Frame-Options: DENY\r\n",
            "Referrer-Policy: no-referrer\r\n", "Cache-Control: no-cache\r\n",
            "Content-Type: text/html; charset=utf-8\r\n"})
        QVERIFY2(page.contains(header), header);
      // Captures what follows `../` in a script's src or a link's href. The pages sit one folder
      // below the root, so `../forms.js` is asked for as `/forms.js`.
      const QRegularExpression named(
          QStringLiteral("(?:<script src|<link [^>]*href)=\"\\.\\./([^\"]+)\""));
      // Counted because a page whose markup no longer matched the expression would skip the loop
      // and pass with nothing checked.
      int files = 0;
      for (const auto& found : named.globalMatch(QString::fromUtf8(page))) {
        const QByteArray file = get(port_, '/' + found.captured(1).toLatin1());
        QVERIFY2(file.startsWith("HTTP/1.1 200"), qPrintable(found.captured(1)));
        ++files;
      }
      // The style, the module, the page's script, the worker's and the icon at least.
      QVERIFY2(files >= 5, program);
    }
    QVERIFY(get(port_, "/").contains("Elija un ejercicio:"));
    // Differs from the `text/javascript` that site_folder.cpp gives for the same extension;
    // browsers run a script under either.
    QVERIFY(get(port_, "/forms.js").contains("Content-Type: application/javascript"));
    QVERIFY(get(port_, "/sw.js").contains("Cache-Control: no-cache\r\n"));
    // The faces through their links, as the package installs them.
    const QByteArray face = get(port_, "/fonts/symbola.ttf");
    QVERIFY(face.startsWith("HTTP/1.1 200"));
    // Compares with the size of the system's font itself, which shows that nginx followed the link
    // to the whole file.
    QVERIFY(face.contains(
        "Content-Length: " +
        QByteArray::number(QFile(QStringLiteral("/usr/share/fonts/truetype/ancient-scripts/"
                                                "Symbola_hint.ttf"))
                               .size())));
  }

  void cache_rules_and_revalidation() {
    // The eight hex digits before the extension make this a hashed name, the same case
    // add_site_headers() keeps for a year.
    QVERIFY(get(port_, "/forms.0123abcd.js")
                .contains("Cache-Control: public, max-age=31536000, immutable\r\n"));
    const QByteArray page = get(port_, "/ocho/");
    // The tag is taken from nginx's answer, not computed, since its form is nginx's own. The group
    // includes the quotes, which If-None-Match needs.
    const QByteArray tag = QRegularExpression(QStringLiteral("ETag: (\"[^\"]+\")"))
                               .match(QString::fromLatin1(page))
                               .captured(1)
                               .toLatin1();
    QVERIFY(!tag.isEmpty());
    QVERIFY(get(port_, "/ocho/", "If-None-Match: " + tag + "\r\n").startsWith("HTTP/1.1 304"));
  }

  void nothing_else_is_served() {
    QVERIFY(get(port_, "/ocho").startsWith("HTTP/1.1 301"));
    for (const char* target : {"/.oculto", "/sin-programa", "/../../etc/passwd",
                               "/fonts/%2e%2e/%2e%2e/%2e%2e/etc/passwd"}) {
      const QByteArray answer = get(port_, target);
      // Either status is a refusal: nginx answers 400 to a path that climbs above the root, and
      // 404 to a name it does not find or is told to hide.
      QVERIFY2(answer.startsWith("HTTP/1.1 404") || answer.startsWith("HTTP/1.1 400"), target);
      // `root:` is how /etc/passwd usually begins, so its absence shows that the file did not leak
      // into an error's body.
      QVERIFY2(!answer.contains("root:"), target);
    }
    // Written out through http() because get() only makes GET requests. The refusal here is a 403,
    // where SiteFolder answers 405.
    QVERIFY(http(port_,
                 "POST /ocho/ HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nConnection: "
                 "close\r\n\r\nx")
                .startsWith("HTTP/1.1 403"));
  }

 private:
  // Declared before nginx_, so the served folder is removed only after the server has been
  // stopped.
  QTemporaryDir root_;
  quint16 port_ = 0;
  std::unique_ptr<Nginx> nginx_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Looked for before any test runs, so a machine without nginx ends with this message and its own
  // exit code instead of a row of failures.
  if (nginx_program().isEmpty()) {
    std::fprintf(stderr, "OMITIDA: no hay nginx; el paquete nginx lo trae.\n");
    return 77;
  }
  NginxTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "nginx_test.moc"
