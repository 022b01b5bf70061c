#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "front_door.hpp"
#include "http.hpp"
#include "site_folder.hpp"

namespace forms::web {

class PageSocket;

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
  // A class of 30 with the eight programs open, behind one address, with room for pages that
  // wait their grace period after a reload or a closed tab.
  int max_sessions = 400;
  // Of one browser, told by the server's own cookie (of one address, without it).
  int max_per_client = 24;
  // Of one address, against floods: a whole class behind a school's NAT fits.
  int max_per_address = 320;
  int idle_seconds = 30 * 60;
  qint64 max_message = 8 * 1024 * 1024;
  // Sessions started ahead of time, so that a page opens without waiting for a process: enough
  // for a classroom's pages arriving together (an idle one holds about 0.7 MB).
  int spare = 12;
  QString session_program;
  // The site's folder: when given, the server serves its files and nothing else.
  QString site;
};

class Server;

// One session: its process, and the page's WebSocket while one is attached. The session outlives
// its WebSocket for the grace period, so that the page can come back and take it up again.
class Relay final : public QObject {
  Q_OBJECT

 public:
  Relay(Server& server, int id, QProcess* process, QString program, QByteArray token,
        QHostAddress client, QByteArray browser);
  ~Relay() override;
  const QHostAddress& client() const { return client_; }
  const QByteArray& browser() const { return browser_; }
  // Ends the session as the server stops: the page is told, the process ended.
  void shut_down();
  bool has_page() const { return socket_ != nullptr; }
  // Whether this is the session of that program with that token.
  bool holds(const QString& program, const QByteArray& token) const;
  // A page's WebSocket: the first, or one that resumes the session and takes it from any other.
  void attach(std::unique_ptr<PageSocket> socket, bool resume);

 private:
  void from_page(const QByteArray& message);
  bool charge();
  void from_session();
  void from_session_line(const QByteArray& line);
  void send_to_page(const QJsonObject& message);
  void write_to_session(const QByteArray& line);
  void end(const QString& reason, const QString& cause, quint16 code);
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
  QByteArray browser_;
  std::unique_ptr<PageSocket> socket_;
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
  // Keeps a WebSocket no relay holds any more until its close is through.
  void retire(std::unique_ptr<PageSocket> socket);
  // Ends every session with a reason to its page, and stops taking new ones; calls done once
  // every page has its close.
  void shut_down(std::function<void()> done);

 private:
  void routes();
  Response answer(const Request& request);
  void upgrade(std::unique_ptr<QTcpSocket> socket, const Request& request);
  bool origin_allowed(const QString& origin) const;
  QProcess* take_spare();
  QProcess* spawn();
  void open_session(std::unique_ptr<PageSocket> socket, const QString& name,
                    const QByteArray& browser);
  void resume_session(std::unique_ptr<PageSocket> socket, const QString& name,
                      const QByteArray& token);
  void refuse(std::unique_ptr<PageSocket> socket, const QString& name, const QString& reason,
              const QString& cause, quint16 code);
  QByteArray new_token() const;
  void refill();
  const Page* page(const QString& name) const;
  QByteArray launcher_html() const;
  QByteArray program_html(const Page& page) const;
  QByteArray new_browser() const;

  Options options_;
  std::span<const Page> pages_;
  std::optional<SiteFolder> site_;
  FrontDoor door_;
  // Each fixed path served, and how.
  std::map<QByteArray, std::function<Response(const Request&)>> routes_;
  bool shutting_down_ = false;
  QSet<QString> origins_;
  std::deque<QPointer<QProcess>> spares_;
  std::map<Relay*, std::unique_ptr<Relay>> relays_;
  int next_id_ = 1;
};

}  // namespace forms::web
