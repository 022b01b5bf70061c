#include "server.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace forms::web {

namespace {

// The field that names a message's type, on both sides of the server.
constexpr char kType[] = "type";
// Actions a page may send; the session checks the rest of each message.
const QSet<QString> kActions = {"edit", "undo", "drop", "press", "focus", "tab", "close"};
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
// What may wait for a slow reader, either way, before the session is ended.
constexpr qint64 kMaxBacklog = 64 * 1024 * 1024;
// A cap reached: the end message says which. Not 1013, "try again later", which Qt's own
// WebSocket clients take for a broken frame.
constexpr auto kTryAgainLater = QWebSocketProtocol::CloseCodePolicyViolated;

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

QHttpServerResponse respond(
    const QByteArray& type, QByteArray body, bool cache = false,
    QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok) {
  QHttpServerResponse response(type, std::move(body), status);
  for (const auto& [name, value] : headers(type, cache))
    response.setHeader(name, value);
  return response;
}

QHttpServerResponse not_found() {
  return respond("text/plain; charset=utf-8", "No existe esa página.\n", false,
                 QHttpServerResponse::StatusCode::NotFound);
}

void write_not_found(QHttpServerResponder& responder) {
  const QByteArray body("No existe esa página.\n");
  responder.writeStatusLine(QHttpServerResponder::StatusCode::NotFound);
  for (const auto& [name, value] : headers("text/plain; charset=utf-8", false))
    responder.writeHeader(name, value);
  responder.writeHeader("Content-Length", QByteArray::number(body.size()));
  responder.writeBody(body);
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
             QHostAddress client)
    : server_(server),
      id_(id),
      program_(std::move(program)),
      token_(std::move(token)),
      client_(std::move(client)),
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
  idle_.setSingleShot(true);
  idle_.setInterval(server.options().idle_seconds * 1000);
  connect(&idle_, &QTimer::timeout, this, [this] {
    end(QStringLiteral("La sesión se cerró por inactividad."), QStringLiteral("inactividad"),
        QWebSocketProtocol::CloseCodeGoingAway);
  });
  grace_.setSingleShot(true);
  grace_.setInterval(server.options().grace_seconds * 1000);
  connect(&grace_, &QTimer::timeout, this, [this] {
    end(QString(), QStringLiteral("la página no volvió"), QWebSocketProtocol::CloseCodeNormal);
  });
  answer_.setSingleShot(true);
  answer_.setInterval(kAnswerTimeout);
  connect(&answer_, &QTimer::timeout, this, [this] {
    end(QStringLiteral("La sesión no responde."), QStringLiteral("la sesión no responde"),
        QWebSocketProtocol::CloseCodeBadOperation);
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

void Relay::attach(std::unique_ptr<QWebSocket> socket, bool resume) {
  if (ended_) return;
  if (socket_) {
    // Taken over by another tab: the older one is told, and lets go.
    socket_->disconnect(this);
    send_to_page({{kType, "end"},
                  {"reason", QStringLiteral("La sesión se abrió en otra pestaña.")},
                  {"resumable", false}});
    socket_->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("otra pestaña"));
    server_.retire(std::move(socket_));
  }
  socket_ = std::move(socket);
  grace_.stop();
  tokens_ = kBurst;
  bucket_clock_.start();
  // Each update is one small frame the page waits for: sent at once, not held back by Nagle's
  // algorithm for the acknowledgement of the one before.
  if (auto* tcp = socket_->findChild<QTcpSocket*>())
    tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket_->setMaxAllowedIncomingMessageSize(static_cast<quint64>(server_.options().max_message));
  socket_->setMaxAllowedIncomingFrameSize(static_cast<quint64>(server_.options().max_message));
  connect(socket_.get(), &QWebSocket::textMessageReceived, this, &Relay::from_page);
  connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this] {
    end(QStringLiteral("La página envió un mensaje que no se entiende."),
        QStringLiteral("mensaje binario"), QWebSocketProtocol::CloseCodeDatatypeNotSupported);
  });
  connect(socket_.get(), &QWebSocket::disconnected, this, &Relay::page_closed);
  idle_.start();
  send_to_page({{kType, "session"},
                {"token", QString::fromLatin1(token_)},
                {"grace", server_.options().grace_seconds}});
  answer_.start();
  if (resume) {
    awaiting_resume_ = true;
    write_to_session(QJsonDocument(QJsonObject{{kType, "resume"}}).toJson(QJsonDocument::Compact));
    server_.log(QStringLiteral("%1 se retoma desde %2, ficha %3")
                    .arg(label(), plain(socket_->peerAddress()).toString(), token_prefix()));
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
  if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
    socket_->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void Relay::from_page(const QString& message) {
  if (ended_) return;
  // A token bucket: a burst of typing passes, a flood ends the session.
  tokens_ = std::min(kBurst,
                     tokens_ + static_cast<double>(bucket_clock_.restart()) * kPerSecond / 1000.0);
  if (tokens_ < 1) {
    end(QStringLiteral("La página envió demasiados mensajes."),
        QStringLiteral("demasiados mensajes"), QWebSocketProtocol::CloseCodePolicyViolated);
    return;
  }
  tokens_ -= 1;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    end(QStringLiteral("La página envió un mensaje mal formado."),
        QStringLiteral("mensaje mal formado"), QWebSocketProtocol::CloseCodeProtocolError);
    return;
  }
  const QString type = document.object().value(QLatin1String(kType)).toString();
  if (type == QLatin1String("quit")) {
    // "Empezar de nuevo": this session is not wanted again.
    end(QString(), QStringLiteral("la página empieza de nuevo"),
        QWebSocketProtocol::CloseCodeNormal);
    return;
  }
  if (!kActions.contains(type)) {
    end(QStringLiteral("La página envió un mensaje desconocido."),
        QStringLiteral("mensaje desconocido"), QWebSocketProtocol::CloseCodePolicyViolated);
    return;
  }
  if (process_ == nullptr || process_->bytesToWrite() > kMaxBacklog) {
    end(QStringLiteral("La sesión no da abasto con lo que envía la página."),
        QStringLiteral("sesión saturada"), QWebSocketProtocol::CloseCodePolicyViolated);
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
  if (!ended_ && output_.size() > kMaxBacklog) {
    end(QStringLiteral("La sesión envió un mensaje demasiado grande."),
        QStringLiteral("mensaje de la sesión demasiado grande"),
        QWebSocketProtocol::CloseCodeTooMuchData);
  }
  if (ended_) output_.clear();
  if (socket_) socket_->flush();
}

void Relay::from_session_line(const QByteArray& line) {
  // Only what a session of ours writes reaches a page.
  const QJsonObject message = QJsonDocument::fromJson(line).object();
  const QString type = message.value(QLatin1String(kType)).toString();
  if (!kSessionMessages.contains(type)) {
    end(QStringLiteral("La sesión terminó de forma inesperada."),
        QStringLiteral("la sesión escribió algo que no se entiende"),
        QWebSocketProtocol::CloseCodeBadOperation);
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
  if (socket_->bytesToWrite() > kMaxBacklog) {
    end(QStringLiteral("La página no recibe lo que envía la sesión."),
        QStringLiteral("página saturada"), QWebSocketProtocol::CloseCodePolicyViolated);
    return;
  }
  // A page that is shown something new is in use, even with nobody typing: a running timer.
  idle_.start();
  socket_->sendTextMessage(QString::fromUtf8(line));
}

void Relay::end(const QString& reason, const QString& cause, QWebSocketProtocol::CloseCode code) {
  if (ended_) return;
  ended_ = true;
  if (cause_.isEmpty()) cause_ = cause;
  idle_.stop();
  grace_.stop();
  answer_.stop();
  if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
    if (!reason.isEmpty()) send_to_page({{kType, "end"}, {"reason", reason}, {"resumable", false}});
    // The reason in a close frame is limited to 123 bytes.
    socket_->close(code, cause.left(40));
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
      end(session_reason_, QStringLiteral("mensaje no válido"),
          QWebSocketProtocol::CloseCodePolicyViolated);
    } else {
      cause_ = how == QProcess::CrashExit
                   ? QStringLiteral("el proceso de la sesión terminó de golpe")
                   : QStringLiteral("el proceso de la sesión terminó");
      end(QStringLiteral("La sesión terminó de forma inesperada."), cause_,
          QWebSocketProtocol::CloseCodeBadOperation);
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
  // The socket closes itself on a message over the cap.
  if (socket_->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
    end(QString(), QStringLiteral("mensaje demasiado grande"), QWebSocketProtocol::CloseCodeNormal);
    return;
  }
  socket_->disconnect(this);
  server_.retire(std::move(socket_));
  idle_.stop();
  if (server_.options().grace_seconds == 0) {
    end(QString(), QStringLiteral("página cerrada"), QWebSocketProtocol::CloseCodeNormal);
    return;
  }
  // Its page may come back: a dropped connection, a reload.
  grace_.start();
  server_.log(label() + QStringLiteral(": página desconectada"));
}

Server::Server(Options options, std::span<const Page> pages)
    : options_(std::move(options)), pages_(pages) {
  routes();
  connect(&http_, &QHttpServer::newWebSocketConnection, this, &Server::accept);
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
  using Method = QHttpServerRequest::Method;
  http_.route("/", Method::Get,
              [this] { return respond("text/html; charset=utf-8", launcher_html()); });
  http_.route("/static/connection.js", Method::Get, [] {
    return respond("text/javascript; charset=utf-8",
                   resource(QStringLiteral(":/web/connection.js")));
  });
  http_.route("/static/launcher.js", Method::Get, [] {
    return respond("text/javascript; charset=utf-8", resource(QStringLiteral(":/web/launcher.js")));
  });
  http_.route("/static/page.js", Method::Get, [] {
    return respond("text/javascript; charset=utf-8", resource(QStringLiteral(":/web/page.js")));
  });
  http_.route("/static/page.css", Method::Get, [] {
    return respond("text/css; charset=utf-8", resource(QStringLiteral(":/web/page.css")));
  });
  // One route for each name served, none with a placeholder: nothing taken from a request
  // becomes a path.
  for (const FontFile& font : kFonts) {
    http_.route(QStringLiteral("/fonts/") + QLatin1String(font.name), Method::Get, [&font] {
      QByteArray data = resource(QString::fromLatin1(font.path));
      return data.isEmpty() ? not_found() : respond("font/ttf", std::move(data), true);
    });
  }
  for (const Page& p : pages_) {
    const QString name = QString::fromLatin1(p.name.data(), static_cast<qsizetype>(p.name.size()));
    http_.route(QLatin1Char('/') + name, Method::Get,
                [this, &p] { return respond("text/html; charset=utf-8", program_html(p)); });
    // The upgrade to a WebSocket goes on only where a route takes the request; this one writes
    // nothing, and accept() has the socket next.
    http_.route(QStringLiteral("/ws/") + name, Method::Get,
                [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                    write_not_found(responder);
                });
  }
  http_.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
    write_not_found(responder);
  });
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
             "<title>Ejercicios</title><link rel=\"stylesheet\" href=\"/static/page.css\">"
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
             "<title>%2 — %3</title><link rel=\"stylesheet\" href=\"/static/page.css\">"
             "<script src=\"/static/connection.js\" defer></script>"
             "<script src=\"/static/page.js\" defer></script></head>\n"
             "<body class=\"program\" data-program=\"%1\"><main id=\"stage\">"
             "<nav id=\"bar\" class=\"bar\" aria-label=\"Ejercicio\"><a href=\"/\">Lista de "
             "ejercicios</a><span id=\"program-name\" class=\"name\">%3</span><button "
             "type=\"button\" id=\"restart\">Empezar de nuevo</button></nav>"
             "<div id=\"window\" class=\"window\"><div id=\"title\" class=\"title\">%2</div>"
             "<div id=\"client\" class=\"client\"></div></div></main>"
             "<div id=\"live\" class=\"live\" aria-live=\"polite\"></div>"
             "<div id=\"status\" class=\"status\" role=\"status\">Abriendo "
             "%1…</div></body></html>\n")
      .arg(name.toHtmlEscaped(), page.caption.toHtmlEscaped(), label.toHtmlEscaped())
      .toUtf8();
}

quint16 Server::listen() {
  const quint16 port = http_.listen(options_.address, options_.port);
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
  refill();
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

void Server::refuse(std::unique_ptr<QWebSocket> socket, const QString& name, const QString& reason,
                    const QString& cause, QWebSocketProtocol::CloseCode code) {
  log(QStringLiteral("sesión rechazada: %1 desde %2: %3")
          .arg(name.left(32), plain(socket->peerAddress()).toString(), cause));
  socket->sendTextMessage(QString::fromUtf8(
      QJsonDocument(QJsonObject{{kType, "end"}, {"reason", reason}, {"resumable", false}})
          .toJson(QJsonDocument::Compact)));
  socket->close(code, cause.left(40));
  retire(std::move(socket));
}

void Server::retire(std::unique_ptr<QWebSocket> socket) {
  QWebSocket* s = socket.release();
  s->setParent(this);
  if (s->state() == QAbstractSocket::UnconnectedState) {
    s->deleteLater();
    return;
  }
  connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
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

void Server::accept() {
  while (http_.hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = http_.nextPendingWebSocketConnection();
    // The handshake's answer is on its way before anything slower happens here.
    socket->flush();
    const QUrl url = socket->requestUrl();
    const QString path = url.path();
    const QString name = path.startsWith(QLatin1String("/ws/")) ? path.mid(4) : QString();
    if (!origin_allowed(socket->origin())) {
      // Nothing is sent to a page of another site: close at once.
      log(QStringLiteral("sesión rechazada: %1 desde %2: origen no permitido %3")
              .arg(name.left(32), plain(socket->peerAddress()).toString(),
                   socket->origin().left(100)));
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                    QStringLiteral("origen no permitido"));
      retire(std::move(socket));
      continue;
    }
    if (page(name) == nullptr) {
      refuse(std::move(socket), name, QStringLiteral("No existe el programa."),
             QStringLiteral("programa desconocido"), QWebSocketProtocol::CloseCodePolicyViolated);
      continue;
    }
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("resume"))) {
      resume_session(std::move(socket), name,
                     query.queryItemValue(QStringLiteral("resume")).toLatin1());
    } else {
      open_host(std::move(socket), name);
    }
  }
  // Started once the new pages have their forms: a fork is the slowest step here.
  QTimer::singleShot(kRefillDelay, this, &Server::refill);
}

void Server::resume_session(std::unique_ptr<QWebSocket> socket, const QString& name,
                            const QByteArray& token) {
  // Every session looked at, each compared in full: neither the time nor the order of the
  // sessions tells how near a guess came.
  Relay* found = nullptr;
  for (const auto& [relay, owned] : relays_) {
    if (relay->holds(name, token)) found = relay;
  }
  if (found == nullptr) {
    refuse(std::move(socket), name, QStringLiteral("La sesión ya terminó."),
           QStringLiteral("sesión que no se puede retomar"), QWebSocketProtocol::CloseCodeNormal);
    return;
  }
  found->attach(std::move(socket), true);
}

void Server::open_host(std::unique_ptr<QWebSocket> socket, const QString& name) {
  const QHostAddress client = plain(socket->peerAddress());
  if (static_cast<int>(relays_.size()) >= options_.max_sessions) {
    refuse(std::move(socket), name,
           QStringLiteral("El servidor tiene ya %1 sesiones abiertas, su máximo. Inténtelo más "
                          "tarde.")
               .arg(options_.max_sessions),
           QStringLiteral("máximo de sesiones"), kTryAgainLater);
    return;
  }
  const auto from_client = std::count_if(relays_.begin(), relays_.end(), [&client](const auto& r) {
    return r.first->client() == client;
  });
  if (from_client >= options_.max_per_client) {
    refuse(std::move(socket), name,
           QStringLiteral("Este equipo tiene ya %1 sesiones abiertas, su máximo. Cierre alguna "
                          "página e inténtelo de nuevo.")
               .arg(options_.max_per_client),
           QStringLiteral("máximo de sesiones del cliente"), kTryAgainLater);
    return;
  }
  QProcess* process = take_spare();
  auto relay = std::make_unique<Relay>(*this, next_id_++, process, name, new_token(), client);
  Relay* key = relay.get();
  relays_.emplace(key, std::move(relay));
  key->attach(std::move(socket), false);
}

void Server::forget(Relay* relay) {
  const auto it = relays_.find(relay);
  if (it == relays_.end()) return;
  it->second.release()->deleteLater();
  relays_.erase(it);
}

}  // namespace forms::web
