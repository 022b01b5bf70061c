#include "server.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "page_socket.hpp"

namespace forms::web {

namespace {

// Close codes (RFC 6455 7.4.1).
constexpr quint16 kNormal = 1000;
constexpr quint16 kGoingAway = 1001;
constexpr quint16 kProtocolError = 1002;
constexpr quint16 kUnsupported = 1003;
constexpr quint16 kInvalidData = 1007;
constexpr quint16 kPolicyViolated = 1008;
constexpr quint16 kTooBig = 1009;
constexpr quint16 kInternal = 1011;

// The field that names a message's type, on both sides of the server.
constexpr char kType[] = "type";
// Actions a page may send; the session checks the rest of each message.
const QSet<QString> kActions = {"edit", "undo", "caret", "drop", "press", "focus", "tab", "close"};
// What a session may write; anything else ends it.
const QSet<QString> kSessionMessages = {"form", "update", "box", "end", "resumed"};
// How long a session may take to answer its opening or a resume.
constexpr int kAnswerTimeout = 10000;  // ms

// A page types, clicks and pastes; a burst beyond this, or a steady stream beyond the rate, is
// no person at a keyboard.
constexpr double kBurst = 2000;
constexpr double kPerSecond = 500;
// How long after a page opens its spare is replaced.
constexpr int kRefillDelay = 50;  // ms
// What may wait for a page that does not read before its session is ended: a real page takes
// its updates as they come, and the largest message, a whole window, is some tens of KB.
constexpr qint64 kPageBacklog = 512 * 1024;
// What may wait for a session that does not read, beyond the largest message a page may send.
constexpr qint64 kSessionBacklog = 512 * 1024;
// A cap reached: the end message says which. Not 1013, "try again later", which Qt's own
// WebSocket clients take for a broken frame.
constexpr quint16 kTryAgainLater = kPolicyViolated;

// The web fonts, each a file of a Debian font package. Only these names are served.
struct FontFile {
  const char* name;
  const char* path;
};
constexpr FontFile kFonts[] = {
    {"liberation-sans.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
    {"liberation-sans-bold.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
    {"liberation-sans-italic.ttf",
     "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"},
    {"liberation-sans-bold-italic.ttf",
     "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"},
    {"liberation-sans-narrow.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf"},
    {"liberation-sans-narrow-bold.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf"},
    {"lato-black.ttf", "/usr/share/fonts/truetype/lato/Lato-Black.ttf"},
    {"lato-black-italic.ttf", "/usr/share/fonts/truetype/lato/Lato-BlackItalic.ttf"},
    {"symbola.ttf", "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"},
};

constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; "
    "connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

std::vector<std::pair<QByteArray, QByteArray>> headers(const QByteArray& type, bool cache) {
  return {{"Content-Type", type},
          {"Content-Security-Policy", kPolicy},
          {"X-Content-Type-Options", "nosniff"},
          {"X-Frame-Options", "DENY"},
          {"Referrer-Policy", "no-referrer"},
          {"Cross-Origin-Resource-Policy", "same-origin"},
          {"Cache-Control", cache ? "public, max-age=604800, immutable" : "no-store"}};
}

Response respond(const QByteArray& type, QByteArray body, bool cache = false, int status = 200) {
  Response response;
  response.status = status;
  response.type = type;
  response.body = std::move(body);
  for (auto& header : headers(type, cache)) {
    if (header.first != "Content-Type") response.headers.push_back(std::move(header));
  }
  return response;
}

Response not_found() {
  return respond("text/plain; charset=utf-8", "No existe esa página.\n", false, 404);
}

// The server's own cookie: it tells one browser's pages from another's behind a shared
// address, for counting and nothing else.
constexpr char kCookie[] = "ejercicios";

QByteArray browser_of(const Request& request) {
  for (const QByteArray& part : request.header("cookie").split(';')) {
    const QByteArray pair = part.trimmed();
    if (!pair.startsWith(QByteArray(kCookie) + '=')) continue;
    const QByteArray value = pair.mid(static_cast<qsizetype>(sizeof kCookie));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    if (hex.match(QString::fromLatin1(value)).hasMatch()) return value;
  }
  return {};
}

QByteArray resource(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString origin_of(const QString& host, quint16 port) {
  return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

QString host_of(const QHostAddress& address) {
  if (address.protocol() == QAbstractSocket::IPv6Protocol) {
    return QLatin1Char('[') + address.toString() + QLatin1Char(']');
  }
  return address.toString();
}

QHostAddress plain(const QHostAddress& address) {
  bool ok = false;
  const quint32 v4 = address.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : address;
}

QString seconds_since(const QElapsedTimer& timer) {
  return QString::number(static_cast<double>(timer.elapsed()) / 1000.0, 'f', 1);
}

}  // namespace

Relay::Relay(Server& server, int id, QProcess* process, QString program, QByteArray token,
             QHostAddress client, QByteArray browser)
    : server_(server),
      id_(id),
      program_(std::move(program)),
      token_(std::move(token)),
      client_(std::move(client)),
      browser_(std::move(browser)),
      process_(process),
      tokens_(kBurst) {
  age_.start();
  process_->setParent(this);
  connect(process_, &QProcess::readyReadStandardOutput, this, &Relay::from_session);
  // Queued: a process that fails to start says so inside whatever call first looks at it, even
  // in attach(), and the relay must be whole and listed before it ends.
  connect(process_, &QProcess::finished, this, &Relay::session_finished, Qt::QueuedConnection);
  connect(
      process_, &QProcess::errorOccurred, this,
      [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) start_failed();
      },
      Qt::QueuedConnection);
  // One that could not even be forked (no processes or descriptors left) said so before this
  // relay listened.
  if (process_->state() == QProcess::NotRunning) QTimer::singleShot(0, this, &Relay::start_failed);
  idle_.setSingleShot(true);
  idle_.setInterval(server.options().idle_seconds * 1000);
  connect(&idle_, &QTimer::timeout, this, [this] {
    end(QStringLiteral("La sesión se cerró por inactividad."), QStringLiteral("inactividad"),
        kGoingAway);
  });
  grace_.setSingleShot(true);
  grace_.setInterval(server.options().grace_seconds * 1000);
  connect(&grace_, &QTimer::timeout, this,
          [this] { end(QString(), QStringLiteral("la página no volvió"), kNormal); });
  answer_.setSingleShot(true);
  answer_.setInterval(kAnswerTimeout);
  connect(&answer_, &QTimer::timeout, this, [this] {
    end(QStringLiteral("La sesión no responde."), QStringLiteral("la sesión no responde"),
        kInternal);
    if (process_) process_->kill();
  });
}

Relay::~Relay() {
  if (socket_) socket_->disconnect(this);
  if (process_) {
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(1000);
  }
}

bool Relay::holds(const QString& program, const QByteArray& token) const {
  if (program != program_ || token.size() != token_.size()) return false;
  // Every byte compared, whatever the first difference: the time says nothing of the token.
  unsigned char difference = 0;
  for (qsizetype i = 0; i < token.size(); ++i)
    difference |= static_cast<unsigned char>(token[i] ^ token_[i]);
  return difference == 0;
}

QString Relay::label() const {
  return QStringLiteral("sesión %1").arg(id_);
}

QString Relay::token_prefix() const {
  // Never the whole token: its node and first eight digits tell sessions apart in a log.
  return QString::fromLatin1(token_.left(token_.indexOf('.') + 9)) + QStringLiteral("…");
}

void Relay::attach(std::unique_ptr<PageSocket> socket, bool resume) {
  if (ended_) return;
  if (socket_) {
    // Taken over by another tab: the older one is told, and lets go.
    socket_->disconnect(this);
    send_to_page({{kType, "end"},
                  {"reason", QStringLiteral("La sesión se abrió en otra pestaña.")},
                  {"resumable", false}});
    socket_->close(kNormal, "otra pestaña");
    server_.retire(std::move(socket_));
  }
  socket_ = std::move(socket);
  grace_.stop();
  tokens_ = kBurst;
  bucket_clock_.start();
  connect(socket_.get(), &PageSocket::text, this, &Relay::from_page);
  connect(socket_.get(), &PageSocket::binary, this, [this] {
    end(QStringLiteral("La página envió un mensaje que no se entiende."),
        QStringLiteral("mensaje binario"), kUnsupported);
  });
  // A ping or a pong costs what a message costs: a flood of them ends the session as any other.
  connect(socket_.get(), &PageSocket::control, this, [this] {
    if (!charge()) return;
    if (socket_ && socket_->backlog() > kPageBacklog) {
      end(QStringLiteral("La página no recibe lo que envía la sesión."),
          QStringLiteral("página saturada"), kPolicyViolated);
    }
  });
  connect(socket_.get(), &PageSocket::broken, this, [this](quint16 code, const QString& cause) {
    const QString reason =
        code == kTooBig        ? QStringLiteral("La página envió un mensaje demasiado grande.")
        : code == kInvalidData ? QStringLiteral("La página envió un texto que no es UTF-8.")
                               : QStringLiteral("La página envió una trama no válida.");
    end(reason, cause, code);
  });
  connect(socket_.get(), &PageSocket::closed, this, &Relay::page_closed);
  idle_.start();
  send_to_page({{kType, "session"},
                {"token", QString::fromLatin1(token_)},
                {"grace", server_.options().grace_seconds}});
  answer_.start();
  if (resume) {
    awaiting_resume_ = true;
    write_to_session(QJsonDocument(QJsonObject{{kType, "resume"}}).toJson(QJsonDocument::Compact));
    server_.log(QStringLiteral("%1 se retoma desde %2, ficha %3")
                    .arg(label(), socket_->peer().toString(), token_prefix()));
    return;
  }
  opened_ = true;
  write_to_session(QJsonDocument(QJsonObject{{kType, "open"}, {"program", program_}})
                       .toJson(QJsonDocument::Compact));
  server_.log(QStringLiteral("%1 empieza: %2 desde %3, proceso %4, ficha %5")
                  .arg(label(), program_, client_.toString())
                  .arg(process_->processId())
                  .arg(token_prefix()));
  // The session may have written its form already, before this relay listened.
  from_session();
}

void Relay::write_to_session(const QByteArray& line) {
  if (process_ == nullptr) return;
  process_->write(line + '\n');
  // Written now, not when the event loop next looks: the page waits for the answer.
  process_->waitForBytesWritten(0);
}

void Relay::send_to_page(const QJsonObject& message) {
  if (socket_) socket_->send_text(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

bool Relay::charge() {
  // A token bucket: a burst of typing passes, a flood ends the session.
  tokens_ = std::min(kBurst,
                     tokens_ + static_cast<double>(bucket_clock_.restart()) * kPerSecond / 1000.0);
  if (tokens_ < 1) {
    end(QStringLiteral("La página envió demasiados mensajes."),
        QStringLiteral("demasiados mensajes"), kPolicyViolated);
    return false;
  }
  tokens_ -= 1;
  return true;
}

void Relay::from_page(const QByteArray& message) {
  if (ended_ || !charge()) return;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(message, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    end(QStringLiteral("La página envió un mensaje mal formado."),
        QStringLiteral("mensaje mal formado"), kProtocolError);
    return;
  }
  const QString type = document.object().value(QLatin1String(kType)).toString();
  if (type == QLatin1String("quit")) {
    // "Empezar de nuevo": this session is not wanted again.
    end(QString(), QStringLiteral("la página empieza de nuevo"), kNormal);
    return;
  }
  if (!kActions.contains(type)) {
    end(QStringLiteral("La página envió un mensaje desconocido."),
        QStringLiteral("mensaje desconocido"), kPolicyViolated);
    return;
  }
  if (process_ == nullptr ||
      process_->bytesToWrite() > server_.options().max_message + kSessionBacklog) {
    end(QStringLiteral("La sesión no da abasto con lo que envía la página."),
        QStringLiteral("sesión saturada"), kPolicyViolated);
    return;
  }
  idle_.start();
  // Written again in one line: the session reads one message a line.
  write_to_session(document.toJson(QJsonDocument::Compact));
}

void Relay::from_session() {
  if (process_ == nullptr) return;
  output_.append(process_->readAllStandardOutput());
  qsizetype start = 0;
  for (qsizetype end_of_line = output_.indexOf('\n'); end_of_line >= 0 && !ended_;
       end_of_line = output_.indexOf('\n', start)) {
    const QByteArray line = output_.mid(start, end_of_line - start);
    start = end_of_line + 1;
    from_session_line(line);
  }
  output_.remove(0, start);
  // A line of a session holds at most a page's message again, escaped as JSON.
  if (!ended_ && output_.size() > 2 * server_.options().max_message + kSessionBacklog) {
    end(QStringLiteral("La sesión envió un mensaje demasiado grande."),
        QStringLiteral("mensaje de la sesión demasiado grande"), kTooBig);
  }
  if (ended_) output_.clear();
}

void Relay::from_session_line(const QByteArray& line) {
  // Only what a session of ours writes reaches a page.
  const QJsonObject message = QJsonDocument::fromJson(line).object();
  const QString type = message.value(QLatin1String(kType)).toString();
  if (!kSessionMessages.contains(type)) {
    end(QStringLiteral("La sesión terminó de forma inesperada."),
        QStringLiteral("la sesión escribió algo que no se entiende"), kInternal);
    if (process_) process_->kill();
    return;
  }
  if (type == QLatin1String("end")) {
    // The session ends itself over a message that broke the protocol; the page is told once,
    // when the process is gone.
    session_reason_ = message.value(QLatin1String("reason")).toString();
    return;
  }
  if (awaiting_resume_) {
    if (type != QLatin1String("resumed")) return;
    awaiting_resume_ = false;
  }
  if (type == QLatin1String("form") || type == QLatin1String("resumed")) answer_.stop();
  if (socket_ == nullptr) return;
  if (socket_->backlog() > kPageBacklog) {
    end(QStringLiteral("La página no recibe lo que envía la sesión."),
        QStringLiteral("página saturada"), kPolicyViolated);
    return;
  }
  // A page that is shown something new is in use, even with nobody typing: a running timer.
  idle_.start();
  socket_->send_text(line);
}

void Relay::end(const QString& reason, const QString& cause, quint16 code) {
  if (ended_) return;
  ended_ = true;
  if (cause_.isEmpty()) cause_ = cause;
  idle_.stop();
  grace_.stop();
  answer_.stop();
  if (socket_ && socket_->is_open()) {
    if (!reason.isEmpty()) send_to_page({{kType, "end"}, {"reason", reason}, {"resumable", false}});
    // The reason in a close frame is limited to 123 bytes.
    socket_->close(code, cause.left(40).toUtf8());
  }
  if (process_ != nullptr && process_->state() != QProcess::NotRunning) {
    process_->closeWriteChannel();
    // A session inside a box does not read its input: end it outright after a moment.
    QTimer::singleShot(2000, process_, [p = process_] {
      if (p) p->kill();
    });
  }
}

void Relay::start_failed() {
  if (process_ == nullptr) return;
  server_.log(QStringLiteral("%1: no se pudo iniciar el proceso: %2")
                  .arg(label(), process_ ? process_->errorString() : QString()));
  end(QStringLiteral("El servidor no puede abrir la sesión ahora. Inténtelo más tarde."),
      QStringLiteral("el proceso de la sesión no se pudo iniciar"), kTryAgainLater);
  session_finished(-1, QProcess::CrashExit);
}

void Relay::session_finished(int status, QProcess::ExitStatus how) {
  if (process_ == nullptr) return;
  from_session();
  if (!ended_) {
    if (how == QProcess::NormalExit && status == 2 && !session_reason_.isEmpty()) {
      // The session ended itself over a message that broke the protocol.
      cause_ = session_reason_;
      end(session_reason_, QStringLiteral("mensaje no válido"), kPolicyViolated);
    } else {
      cause_ = how == QProcess::CrashExit
                   ? QStringLiteral("el proceso de la sesión terminó de golpe")
                   : QStringLiteral("el proceso de la sesión terminó");
      end(QStringLiteral("La sesión terminó de forma inesperada."), cause_, kInternal);
    }
  }
  server_.log(QStringLiteral("%1 termina: %2 tras %3 s: %4")
                  .arg(label(), program_, seconds_since(age_), cause_));
  process_->deleteLater();
  process_ = nullptr;
  server_.forget(this);
}

void Relay::page_closed() {
  if (ended_ || socket_ == nullptr) return;
  socket_->disconnect(this);
  server_.retire(std::move(socket_));
  idle_.stop();
  if (server_.options().grace_seconds == 0) {
    end(QString(), QStringLiteral("página cerrada"), kNormal);
    return;
  }
  // Its page may come back: a dropped connection, a reload.
  grace_.start();
  server_.log(label() + QStringLiteral(": página desconectada"));
}

void Relay::shut_down() {
  end(QStringLiteral("El servidor se ha detenido."), QStringLiteral("servidor detenido"),
      kGoingAway);
  if (process_) process_->kill();
}

Server::Server(Options options, std::span<const Page> pages)
    : options_(std::move(options)),
      pages_(pages),
      site_(options_.site.isEmpty() ? std::nullopt
                                    : std::optional<SiteFolder>(SiteFolder(options_.site))),
      // A page loads in a few connections at once besides its WebSocket.
      door_(
          {.per_address = 2 * options_.max_per_address},
          [this](const Request& request) { return answer(request); },
          [this](std::unique_ptr<QTcpSocket> socket, const Request& request) {
            upgrade(std::move(socket), request);
          }) {
  routes();
}

Server::~Server() {
  relays_.clear();
  for (const auto& spare : spares_) {
    if (spare) {
      spare->kill();
      spare->waitForFinished(1000);
    }
  }
}

void Server::log(const QString& line) const {
  std::fprintf(stderr, "ejercicios-web: %s\n", line.toUtf8().constData());
  std::fflush(stderr);
}

const Page* Server::page(const QString& name) const {
  for (const Page& p : pages_) {
    if (QLatin1String(p.name.data(), static_cast<qsizetype>(p.name.size())) == name) return &p;
  }
  return nullptr;
}

void Server::routes() {
  const auto html = [this](const Request& request, QByteArray body) {
    Response response = respond("text/html; charset=utf-8", std::move(body));
    if (browser_of(request).isEmpty()) {
      response.headers.emplace_back("Set-Cookie", QByteArray(kCookie) + '=' + new_browser() +
                                                      "; Path=/; HttpOnly; SameSite=Strict");
    }
    return response;
  };
  routes_["/"] = [this, html](const Request& request) { return html(request, launcher_html()); };
  const auto file = [this](const char* path, const char* type, const char* resource_path) {
    routes_[path] = [type, resource_path](const Request&) {
      return respond(type, resource(QString::fromLatin1(resource_path)));
    };
  };
  file("/static/launcher.js", "text/javascript; charset=utf-8", ":/web/launcher.js");
  file("/static/page.js", "text/javascript; charset=utf-8", ":/web/page.js");
  file("/static/page.css", "text/css; charset=utf-8", ":/web/page.css");
  // One route for each name served, none with a placeholder: nothing taken from a request
  // becomes a path.
  for (const FontFile& font : kFonts) {
    routes_[QByteArray("/fonts/") + font.name] = [&font](const Request&) {
      // Read as it is sent, never whole: a face is megabytes, and many may be on their way.
      auto file = std::make_shared<QFile>(QString::fromLatin1(font.path));
      if (!file->open(QIODevice::ReadOnly) || file->size() == 0) return not_found();
      Response response = respond("font/ttf", {}, true);
      response.file_size = file->size();
      response.file = std::move(file);
      return response;
    };
  }
  routes_["/favicon.ico"] = [](const Request&) {
    QByteArray data = resource(QStringLiteral(":/web/icons/launcher.png"));
    return data.isEmpty() ? not_found() : respond("image/png", std::move(data));
  };
  for (const Page& p : pages_) {
    const QByteArray name(p.name.data(), static_cast<qsizetype>(p.name.size()));
    routes_["/icons/" + name + ".svg"] = [name](const Request&) {
      QByteArray data = resource(QStringLiteral(":/web/icons/%1.svg").arg(QLatin1String(name)));
      return data.isEmpty() ? not_found() : respond("image/svg+xml", std::move(data));
    };
  }
  for (const Page& p : pages_) {
    routes_['/' + QByteArray(p.name.data(), static_cast<qsizetype>(p.name.size()))] =
        [this, html, &p](const Request& request) { return html(request, program_html(p)); };
  }
}

Response Server::answer(const Request& request) {
  if (site_) return site_->answer(request);
  const auto route = routes_.find(request.path);
  if (route == routes_.end()) return not_found();
  if (request.method != "GET" && request.method != "HEAD") {
    Response response = respond("text/plain; charset=utf-8", "Método no admitido.\n", false, 405);
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }
  return route->second(request);
}

QByteArray Server::launcher_html() const {
  // As the desktop's launcher lists them: number, name and summary, each read as "Ejercicio N,
  // NAME" with its summary; one tab stop, the arrows choose (launcher.js).
  QString items;
  int number = 0;
  for (const Page& p : pages_) {
    const QString name = QString::fromLatin1(p.name.data(), static_cast<qsizetype>(p.name.size()));
    ++number;
    items += QStringLiteral(
                 "<li><a href=\"/%1\" data-program=\"%1\" aria-label=\"Ejercicio %3, "
                 "%1\" aria-describedby=\"s%3\"><span class=\"number\">%3</span> · "
                 "<span class=\"name\">%1</span></a> — <span class=\"summary\" "
                 "id=\"s%3\">%2</span></li>\n")
                 .arg(name.toHtmlEscaped(), p.summary.toHtmlEscaped())
                 .arg(number);
  }
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>Ejercicios</title><link rel=\"icon\" href=\"/favicon.ico\" type=\"image/png\">"
             "<link rel=\"stylesheet\" href=\"/static/page.css\">"
             "<script src=\"/static/launcher.js\" defer></script></head>\n"
             "<body class=\"launcher\"><main><h1>Ejercicios</h1>\n"
             "<p id=\"prompt\">Elija un ejercicio:</p>\n"
             "<ul class=\"programs\" aria-labelledby=\"prompt\" aria-describedby=\"keys\">\n%1</ul>"
             "<p id=\"keys\" class=\"live\">Intro o Espacio abre el ejercicio elegido</p>"
             "</main></body></html>\n")
      .arg(items)
      .toUtf8();
}

QByteArray Server::program_html(const Page& page) const {
  const QString name =
      QString::fromLatin1(page.name.data(), static_cast<qsizetype>(page.name.size()));
  // The program as the launcher numbers it: "6 · seis".
  const QString label = QStringLiteral("%1 · %2").arg(&page - pages_.data() + 1).arg(name);
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>%2 — %3</title><link rel=\"icon\" href=\"/icons/%1.svg\" "
             "type=\"image/svg+xml\"><link rel=\"stylesheet\" href=\"/static/page.css\">"
             "<script src=\"/static/page.js\" defer></script></head>\n"
             "<body class=\"program\" data-program=\"%1\"><main id=\"stage\">"
             "<nav id=\"bar\" class=\"bar\" aria-label=\"Barra de la página\" "
             "aria-describedby=\"panes\"><a href=\"/#%1\">Lista de ejercicios</a><span "
             "id=\"program-name\" class=\"name\">%3</span><button type=\"button\" "
             "id=\"restart\">Empezar de nuevo</button></nav>"
             // Two panes, as a desktop window's: page.js says there how F6 goes between them.
             "<div id=\"panes\" class=\"live\" aria-live=\"polite\"></div>"
             "<div id=\"window\" class=\"window\" role=\"region\" aria-labelledby=\"title\" "
             "aria-describedby=\"panes\"><div id=\"title\" class=\"title\">%2</div>"
             "<div id=\"client\" class=\"client\"></div></div></main>"
             "<div id=\"live\" class=\"live\" aria-live=\"polite\"></div>"
             "<div id=\"status\" class=\"status\" role=\"status\">Abriendo "
             "%1…</div></body></html>\n")
      .arg(name.toHtmlEscaped(), page.caption.toHtmlEscaped(), label.toHtmlEscaped())
      .toUtf8();
}

quint16 Server::listen() {
  const quint16 port = door_.listen(options_.address, options_.port);
  if (port == 0) return 0;
  options_.port = port;
  // The server's own address: what a page it served has as its origin.
  QList<QString> hosts;
  if (options_.address == QHostAddress::Any || options_.address == QHostAddress::AnyIPv4 ||
      options_.address == QHostAddress::AnyIPv6) {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
      hosts << host_of(plain(a));
    hosts << QHostInfo::localHostName() << QStringLiteral("localhost");
  } else {
    hosts << host_of(options_.address);
    if (options_.address.isLoopback()) hosts << QStringLiteral("localhost");
  }
  for (const QString& host : hosts)
    origins_.insert(origin_of(host, port).toLower());
  for (const QString& origin : options_.allow_origins)
    origins_.insert(origin.toLower());
  if (!site_) refill();
  return port;
}

bool Server::origin_allowed(const QString& origin) const {
  return origins_.contains(origin.toLower());
}

QProcess* Server::spawn() {
  auto* process = new QProcess(this);
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(options_.session_program, {});
  return process;
}

void Server::refill() {
  // One process a turn of the event loop: a page arriving meanwhile waits for one fork, not for
  // all of them.
  if (static_cast<int>(spares_.size()) >= options_.spare) return;
  spares_.emplace_back(spawn());
  QTimer::singleShot(0, this, &Server::refill);
}

QProcess* Server::take_spare() {
  while (!spares_.empty()) {
    QPointer<QProcess> p = spares_.front();
    spares_.pop_front();
    if (p && p->state() != QProcess::NotRunning) return p;
    if (p) p->deleteLater();
  }
  return spawn();
}

void Server::refuse(std::unique_ptr<PageSocket> socket, const QString& name, const QString& reason,
                    const QString& cause, quint16 code) {
  log(QStringLiteral("sesión rechazada: %1 desde %2: %3")
          .arg(name.left(32), socket->peer().toString(), cause));
  socket->send_text(
      QJsonDocument(QJsonObject{{kType, "end"}, {"reason", reason}, {"resumable", false}})
          .toJson(QJsonDocument::Compact));
  socket->close(code, cause.left(40).toUtf8());
  retire(std::move(socket));
}

void Server::retire(std::unique_ptr<PageSocket> socket) {
  PageSocket* s = socket.release();
  s->setParent(this);
  connect(s, &PageSocket::closed, s, &QObject::deleteLater);
  // Its close is through in a moment, or never: either way it goes.
  QTimer::singleShot(5000, s, &QObject::deleteLater);
}

QByteArray Server::new_token() const {
  // 128 bits from the system's cryptographic source.
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  const QByteArray bytes(reinterpret_cast<const char*>(words.data()),
                         static_cast<qsizetype>(words.size() * sizeof(quint32)));
  return options_.node.toLatin1() + '.' + bytes.toHex();
}

QByteArray Server::new_browser() const {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QByteArray(reinterpret_cast<const char*>(words.data()),
                    static_cast<qsizetype>(words.size() * sizeof(quint32)))
      .toHex();
}

void Server::upgrade(std::unique_ptr<QTcpSocket> tcp, const Request& request) {
  const QByteArray path = request.path;
  const QString name = path.startsWith("/ws/") ? QString::fromLatin1(path.mid(4)) : QString();
  std::optional<Response> refused;
  if (site_ || page(name) == nullptr || shutting_down_) {
    refused = shutting_down_ ? respond("text/plain; charset=utf-8",
                                       "El servidor se está deteniendo.\n", false, 503)
                             : not_found();
    refused->close = true;
  } else {
    refused = PageSocket::refusal(request);
  }
  if (refused) {
    tcp->write(serialize(*refused, false, false));
    tcp->disconnectFromHost();
    QTcpSocket* s = tcp.release();
    s->setParent(this);
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    QTimer::singleShot(5000, s, &QObject::deleteLater);
    return;
  }
  auto socket = std::make_unique<PageSocket>(std::move(tcp), request, options_.max_message);
  const QString origin = QString::fromUtf8(request.header("origin"));
  if (!origin_allowed(origin)) {
    // Nothing is sent to a page of another site: close at once.
    log(QStringLiteral("sesión rechazada: %1 desde %2: origen no permitido %3")
            .arg(name.left(32), socket->peer().toString(), origin.left(100)));
    socket->close(kPolicyViolated, "origen no permitido");
    retire(std::move(socket));
    return;
  }
  const QUrlQuery query(QString::fromLatin1(request.query));
  if (query.hasQueryItem(QStringLiteral("resume"))) {
    resume_session(std::move(socket), name,
                   query.queryItemValue(QStringLiteral("resume")).toLatin1());
  } else {
    open_session(std::move(socket), name, browser_of(request));
  }
  // Started once the new pages have their forms: a fork is the slowest step here.
  QTimer::singleShot(kRefillDelay, this, &Server::refill);
}

void Server::resume_session(std::unique_ptr<PageSocket> socket, const QString& name,
                            const QByteArray& token) {
  // Every session looked at, each compared in full: neither the time nor the order of the
  // sessions tells how near a guess came.
  Relay* found = nullptr;
  for (const auto& [relay, owned] : relays_) {
    if (relay->holds(name, token)) found = relay;
  }
  if (found == nullptr) {
    refuse(std::move(socket), name, QStringLiteral("La sesión ya terminó."),
           QStringLiteral("sesión que no se puede retomar"), kNormal);
    return;
  }
  found->attach(std::move(socket), true);
}

void Server::open_session(std::unique_ptr<PageSocket> socket, const QString& name,
                          const QByteArray& browser) {
  const QHostAddress client = socket->peer();
  if (static_cast<int>(relays_.size()) >= options_.max_sessions) {
    refuse(std::move(socket), name,
           QStringLiteral("El servidor tiene ya %1 sesiones abiertas, su máximo. Inténtelo más "
                          "tarde.")
               .arg(options_.max_sessions),
           QStringLiteral("máximo de sesiones"), kTryAgainLater);
    return;
  }
  // A browser is told by its cookie; a client without it, by its address alone.
  qsizetype from_address = 0;
  qsizetype from_browser = 0;
  for (const auto& [relay, owned] : relays_) {
    if (relay->client() != client) continue;
    ++from_address;
    if (relay->browser() == browser) ++from_browser;
  }
  if (from_browser >= options_.max_per_client) {
    refuse(std::move(socket), name,
           QStringLiteral("Este equipo tiene ya %1 sesiones abiertas, su máximo. Cierre alguna "
                          "página e inténtelo de nuevo.")
               .arg(options_.max_per_client),
           QStringLiteral("máximo de sesiones del cliente"), kTryAgainLater);
    return;
  }
  if (from_address >= options_.max_per_address) {
    refuse(std::move(socket), name,
           QStringLiteral("Hay ya %1 sesiones abiertas desde esta dirección, su máximo. "
                          "Inténtelo más tarde.")
               .arg(options_.max_per_address),
           QStringLiteral("máximo de sesiones de la dirección"), kTryAgainLater);
    return;
  }
  QProcess* process = take_spare();
  auto relay =
      std::make_unique<Relay>(*this, next_id_++, process, name, new_token(), client, browser);
  Relay* key = relay.get();
  relays_.emplace(key, std::move(relay));
  key->attach(std::move(socket), false);
}

void Server::shut_down(std::function<void()> done) {
  shutting_down_ = true;
  door_.close();
  for (const auto& spare : spares_) {
    if (spare) spare->kill();
  }
  std::vector<Relay*> relays;
  for (const auto& [relay, owned] : relays_)
    relays.push_back(relay);
  for (Relay* relay : relays)
    relay->shut_down();
  // Done once every relay is gone (each after its process) and every close is through.
  auto* wait = new QTimer(this);
  QElapsedTimer waited;
  waited.start();
  connect(wait, &QTimer::timeout, this, [this, wait, waited, done = std::move(done)] {
    const bool closing = std::any_of(children().begin(), children().end(), [](QObject* child) {
      return qobject_cast<PageSocket*>(child) != nullptr;
    });
    if ((relays_.empty() && !closing) || waited.elapsed() > 3000) {
      wait->stop();
      done();
    }
  });
  wait->start(20);
}

void Server::forget(Relay* relay) {
  const auto it = relays_.find(relay);
  if (it == relays_.end()) return;
  it->second.release()->deleteLater();
  relays_.erase(it);
}

}  // namespace forms::web
