#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWebSocket>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string_view>

namespace forms::web {

struct Page {
  std::string_view name;
  QString summary;
  QString caption;
};

struct Options {
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8080;
  QStringList allow_origins;
  int max_sessions = 200;
  int max_per_client = 80;
  int idle_seconds = 30 * 60;
  qint64 max_message = 8 * 1024 * 1024;
  // Sessions started ahead of time, so that a page opens without waiting for a process: enough
  // for a classroom's pages arriving together (an idle one holds about 0.7 MB).
  int spare = 12;
  QString session_program;
};

class Server;

// One open page: its WebSocket and its session process, and the relay between them.
class Relay final : public QObject {
  Q_OBJECT

 public:
  Relay(Server& server, int id, std::unique_ptr<QWebSocket> socket, QProcess* process,
        const QString& program);
  ~Relay() override;
  const QHostAddress& client() const { return client_; }

 private:
  void from_page(const QString& message);
  void from_session();
  void end(const QString& reason, const QString& cause, QWebSocketProtocol::CloseCode code);
  void start_failed();
  void session_finished(int status, QProcess::ExitStatus how);
  void page_closed();

  Server& server_;
  int id_;
  QString program_;
  QHostAddress client_;
  std::unique_ptr<QWebSocket> socket_;
  QPointer<QProcess> process_;
  QByteArray output_;
  QTimer idle_;
  QElapsedTimer age_;
  QElapsedTimer bucket_clock_;
  double tokens_;
  QString cause_;
  bool ended_ = false;
};

class Server final : public QObject {
  Q_OBJECT

 public:
  Server(Options options, std::span<const Page> pages);
  ~Server() override;
  // Returns the port, 0 when it cannot listen.
  quint16 listen();
  const Options& options() const { return options_; }
  void log(const QString& line) const;
  void forget(Relay* relay);

 private:
  void routes();
  void accept();
  bool origin_allowed(const QString& origin) const;
  QProcess* take_spare();
  QProcess* spawn();
  void refill();
  const Page* page(const QString& name) const;
  QByteArray launcher_html() const;
  QByteArray program_html(const Page& page) const;

  Options options_;
  std::span<const Page> pages_;
  QHttpServer http_;
  QSet<QString> origins_;
  std::deque<QPointer<QProcess>> spares_;
  std::map<Relay*, std::unique_ptr<Relay>> relays_;
  int next_id_ = 1;
};

}  // namespace forms::web
