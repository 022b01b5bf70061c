#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "http.hpp"

namespace forms::web {

// The server's TCP side, up to a whole request head: it accepts, counts connections per
// address, caps and times out heads, keeps a descriptor in reserve to say "full" at the
// descriptor limit, and lets the oldest unfinished heads go first when descriptors run short.
// A whole head goes on to `answer`.
// A connection has one answer in flight at most, and nothing more is read from it meanwhile:
// what a client pipelines waits in its own kernel buffers, not in the server's memory.
class FrontDoor final : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    qsizetype head_bytes = 16 * 1024;
    int head_ms = 10 * 1000;
    int answer_ms = 60 * 1000;  // an answer that does not move for this long is let go
    int per_address = 600;      // connections at once, of every kind
  };
  using Answer = std::function<Response(const Request&)>;

  FrontDoor(Limits limits, Answer answer);
  ~FrontDoor() override;
  // Returns the port, 0 when it cannot listen.
  quint16 listen(const QHostAddress& address, quint16 port);
  // Stops taking connections and closes the ones still on a head.
  void close();

 private:
  struct Connection {
    QTcpSocket* socket = nullptr;
    QHostAddress peer;
    QByteArray buffer;
    qsizetype searched = 0;
    // ms on the door's clock: when it came, its last answer was out, or that answer last moved
    qint64 since = 0;
    bool answering = false;       // an answer is in flight
    bool keep = false;            // the connection stays open after it
    std::shared_ptr<QFile> file;  // that answer's body, sent as the client takes it
    off_t file_offset = 0;
    qint64 file_left = 0;
    std::unique_ptr<QSocketNotifier> writable;  // while the kernel's buffer is full
    bool closing = false;
  };
  using Connections = std::list<Connection>;

  void accept_all();
  void take(int fd);
  bool refuse_full();
  bool shed_oldest_head();
  void read(Connections::iterator it);
  void send(Connections::iterator it, const Response& response, bool head_only, bool keep);
  void pump(Connections::iterator it);
  void drop(Connections::iterator it);
  void answer_and_close(Connections::iterator it, const std::optional<Response>& last);
  void reap_slow_heads();
  void count_out(const QHostAddress& peer);
  int low_water() const;

  Limits limits_;
  Answer answer_;
  int listener_ = -1;
  int reserve_ = -1;
  int soft_limit_ = 1024;
  bool short_ = false;  // of descriptors, lately
  std::unique_ptr<QSocketNotifier> notifier_;
  Connections connections_;  // oldest first
  QHash<QHostAddress, int> per_address_;
  QTimer reaper_;
  QElapsedTimer clock_;
};

}  // namespace forms::web
