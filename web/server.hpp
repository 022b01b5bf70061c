#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServer>
#include <QJsonObject>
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
  // This server's name in its sessions' tokens, by which a proxy routes a resume to it.
  QString node = QStringLiteral("n0");
  // How long a session waits for its page to come back after its WebSocket is gone.
  int grace_seconds = 120;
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

// One session: its process, and the page's WebSocket while one is attached. The session outlives
// its WebSocket for the grace period, so that the page can come back and take it up again.
class Relay final : public QObject {
  Q_OBJECT

 public:
  Relay(Server& server, int id, QProcess* process, QString program, QByteArray token,
        QHostAddress client);
  ~Relay() override;
  const QHostAddress& client() const { return client_; }
  // Whether this is the session of that program with that token.
  bool holds(const QString& program, const QByteArray& token) const;
  // A page's WebSocket: the first, or one that resumes the session and takes it from any other.
  void attach(std::unique_ptr<QWebSocket> socket, bool resume);

 private:
  void from_page(const QString& message);
  void from_session();
  void from_session_line(const QByteArray& line);
  void send_to_page(const QJsonObject& message);
  void write_to_session(const QByteArray& line);
  void end(const QString& reason, const QString& cause, QWebSocketProtocol::CloseCode code);
  void start_failed();
  void session_finished(int status, QProcess::ExitStatus how);
  void page_closed();
  QString label() const;
  QString token_prefix() const;

  Server& server_;
  int id_;
  QString program_;
  QByteArray token_;
  QHostAddress client_;
  std::unique_ptr<QWebSocket> socket_;
  QPointer<QProcess> process_;
  QByteArray output_;
  QTimer idle_;
  QTimer grace_;
  // The session must answer its opening, or a resume, within this.
  QTimer answer_;
  QElapsedTimer age_;
  QElapsedTimer bucket_clock_;
  double tokens_;
  QString cause_;
  // The reason the session gave for ending itself.
  QString session_reason_;
  bool opened_ = false;
  // Lines written before the session took a resume describe what the resume sends again.
  bool awaiting_resume_ = false;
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
  // Closes a WebSocket no relay holds any more once its close is sent.
  void retire(std::unique_ptr<QWebSocket> socket);

 private:
  void routes();
  void accept();
  bool origin_allowed(const QString& origin) const;
  QProcess* take_spare();
  QProcess* spawn();
  void open_host(std::unique_ptr<QWebSocket> socket, const QString& name);
  void resume_session(std::unique_ptr<QWebSocket> socket, const QString& name,
                      const QByteArray& token);
  void refuse(std::unique_ptr<QWebSocket> socket, const QString& name, const QString& reason,
              const QString& cause, QWebSocketProtocol::CloseCode code);
  QByteArray new_token() const;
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
