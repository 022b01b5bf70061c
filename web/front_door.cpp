#include "front_door.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace forms::web {

namespace {

// Descriptors kept free for what a connection needs past its socket: the file it is sent.
constexpr int kLowWater = 64;
// A head this young is never let go for another: a real page's comes whole within this.
constexpr qint64 kSheddable = 500;  // ms
// How often slow heads are looked for.
constexpr int kReapInterval = 1000;  // ms
// A file's body is handed to the kernel this much at a time at most.
constexpr qint64 kPiece = 1024 * 1024;

QHostAddress plain(const QHostAddress& address) {
  bool ok = false;
  const quint32 v4 = address.toIPv4Address(&ok);
  return ok ? QHostAddress(v4) : address;
}

QHostAddress peer_of(int fd) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
  QHostAddress address(reinterpret_cast<const sockaddr*>(&storage));
  return plain(address);
}

// A short answer written straight to a descriptor the door will not keep: best effort, never
// waiting.
void say_and_close(int fd, const Response& response) {
  const QByteArray bytes = serialize(response, false, false);
  [[maybe_unused]] const ssize_t n = ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
  ::close(fd);
}

Response plain_text(int status, const char* text) {
  Response response;
  response.status = status;
  response.type = "text/plain; charset=utf-8";
  response.body = text;
  response.close = true;
  return response;
}

// How many descriptors are open; `limit` when not one is left to look.
int open_descriptors(int limit) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return errno == EMFILE || errno == ENFILE ? limit : 0;
  int count = -1;  // the directory's own descriptor
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count;
}

}  // namespace

FrontDoor::FrontDoor(Limits limits, Answer answer) : limits_(limits), answer_(std::move(answer)) {
  clock_.start();
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    soft_limit_ = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
  reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  reaper_.setInterval(kReapInterval);
  connect(&reaper_, &QTimer::timeout, this, &FrontDoor::reap_slow_heads);
  reaper_.start();
}

FrontDoor::~FrontDoor() {
  close();
  if (reserve_ >= 0) ::close(reserve_);
}

quint16 FrontDoor::listen(const QHostAddress& address, quint16 port) {
  const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol ||
                  address == QHostAddress::Any || address == QHostAddress::AnyIPv6;
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address == QHostAddress::Any
                                 ? QHostAddress(QHostAddress::AnyIPv6).toIPv6Address()
                                 : address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
    length = sizeof *in6;
  } else {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    in4->sin_addr.s_addr = htonl(address.toIPv4Address());
    length = sizeof *in4;
  }
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int yes = 1;
  const int no = 0;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Any address: both families on one socket, as [::] and 0.0.0.0 together.
  if (v6 && address == QHostAddress::Any)
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 1024) != 0) {
    ::close(fd);
    return 0;
  }
  length = sizeof storage;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
  const quint16 bound = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                 : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  listener_ = fd;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &FrontDoor::accept_all);
  return bound;
}

int FrontDoor::low_water() const {
  return std::min(kLowWater, soft_limit_ / 8);
}

void FrontDoor::close() {
  notifier_.reset();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  while (!connections_.empty())
    drop(connections_.begin());
}

void FrontDoor::accept_all() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      // Near the limit, the oldest unfinished heads make room: a real page's head comes whole
      // at once, a drip of one never does. The lowest free number came back, so every one
      // below it is taken: only then are they counted.
      // Once short, they are counted at every connection until there is room again: shedding
      // leaves holes low down, and the number handed out says nothing then.
      if (fd >= soft_limit_ - low_water()) short_ = true;
      if (short_) {
        int open = open_descriptors(soft_limit_);
        for (; open >= soft_limit_ - low_water(); --open) {
          if (!shed_oldest_head()) break;
        }
        if (open < soft_limit_ - 2 * low_water()) short_ = false;
      }
      take(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE) {
      short_ = true;
      if (shed_oldest_head()) continue;
      // Nothing to let go: the reserve descriptor takes the connection, to say so and close
      // it, rather than leave it in the queue to wake the loop again at once.
      if (!refuse_full()) break;
      continue;
    }
    break;  // EAGAIN: all taken
  }
}

bool FrontDoor::refuse_full() {
  if (reserve_ < 0) return false;
  ::close(reserve_);
  reserve_ = -1;
  const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) {
    const QByteArray bytes =
        serialize(plain_text(503, "El servidor está lleno. Inténtelo más tarde.\n"), false, false);
    [[maybe_unused]] const ssize_t n = ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
    // What the client sent is read first: closing with it unread would reset the connection
    // and could wipe out the answer. One that waited in the queue has sent its request.
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    ::close(fd);
  }
  reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd >= 0;
}

void FrontDoor::take(int fd) {
  const QHostAddress peer = peer_of(fd);
  int& count = per_address_[peer];
  if (count >= limits_.per_address) {
    say_and_close(fd, plain_text(429, "Demasiadas conexiones desde esta dirección.\n"));
    if (count == 0) per_address_.remove(peer);
    return;
  }
  ++count;
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(fd)) {
    ::close(fd);
    delete socket;
    count_out(peer);
    return;
  }
  // Qt takes no more from the kernel than a head's worth while the door does not read.
  socket->setReadBufferSize(limits_.head_bytes);
  // A head and then its file by sendfile: the file's last piece must not wait, by Nagle's
  // algorithm, for the client's delayed acknowledgement of the head (40 ms a file).
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  Connection connection;
  connection.socket = socket;
  connection.peer = peer;
  connection.since = clock_.elapsed();
  connections_.push_back(std::move(connection));
  const auto it = std::prev(connections_.end());
  connect(socket, &QTcpSocket::readyRead, this, [this, it] { read(it); });
  connect(socket, &QTcpSocket::bytesWritten, this, [this, it] { pump(it); });
  connect(socket, &QTcpSocket::disconnected, this, [this, it] { drop(it); });
  if (socket->bytesAvailable() > 0) read(it);
}

bool FrontDoor::shed_oldest_head() {
  const qint64 now = clock_.elapsed();
  auto oldest = connections_.end();
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    // A download under way is no head; one young enough may still be a page's.
    if (it->answering || now - it->since < kSheddable) continue;
    if (oldest == connections_.end() || it->since < oldest->since) oldest = it;
  }
  if (oldest == connections_.end()) return false;
  drop(oldest);
  return true;
}

void FrontDoor::read(Connections::iterator it) {
  QTcpSocket* socket = it->socket;
  if (it->closing) {
    socket->readAll();  // what comes after the last answer is not read
    return;
  }
  const Response too_large =
      plain_text(431, "La petición trae demasiadas cabeceras o demasiado largas.\n");
  // One request at a time: the next is not looked at before its answer is out.
  while (!it->answering) {
    // At most one byte past the cap is held: enough to tell a head too large.
    const qsizetype room = limits_.head_bytes + 1 - it->buffer.size();
    if (room > 0) it->buffer += socket->read(room);
    if (it->buffer.isEmpty()) return;
    const qsizetype end = end_of_head(it->buffer, std::max<qsizetype>(0, it->searched - 3));
    if (end < 0) {
      it->searched = it->buffer.size();
      if (it->buffer.size() > limits_.head_bytes) answer_and_close(it, too_large);
      return;
    }
    if (end > limits_.head_bytes) {
      answer_and_close(it, too_large);
      return;
    }
    std::optional<Request> request = parse_head(QByteArrayView(it->buffer).first(end));
    it->buffer.remove(0, end);
    it->searched = 0;
    if (!request) {
      answer_and_close(it, plain_text(400, "Petición mal formada.\n"));
      return;
    }
    request->peer = it->peer;
    // No request of ours has a body, and one that says it has is not read past: where it ends
    // is the client's word alone, and what follows could be taken for a request of its own.
    if (request->has_body() && (request->method == "GET" || request->method == "HEAD")) {
      answer_and_close(it, plain_text(400, "Una petición GET o HEAD no lleva cuerpo.\n"));
      return;
    }
    const Response response = answer_(*request);
    send(it, response, request->method == "HEAD",
         request->keep_alive() && !request->has_body() && !response.close);
  }
}

void FrontDoor::send(Connections::iterator it, const Response& response, bool head_only,
                     bool keep) {
  it->answering = true;
  it->keep = keep;
  it->socket->write(serialize(response, head_only, keep));
  if (response.file && !head_only) {
    it->file = response.file;
    it->file_offset = 0;
    it->file_left = response.file_size;
  }
  pump(it);
}

void FrontDoor::pump(Connections::iterator it) {
  it->since = clock_.elapsed();
  if (!it->answering) return;
  QTcpSocket* socket = it->socket;
  // The head goes through the socket's buffer; the file after it, once that is out, straight
  // from the file to the socket by sendfile(2), as the kernel takes it: no copy in the server.
  if (it->file && socket->bytesToWrite() == 0) {
    const int out = static_cast<int>(socket->socketDescriptor());
    while (it->file_left > 0) {
      const ssize_t sent = ::sendfile(out, it->file->handle(), &it->file_offset,
                                      static_cast<size_t>(std::min(kPiece, it->file_left)));
      if (sent > 0) {
        it->file_left -= sent;
        it->since = clock_.elapsed();
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && errno == EAGAIN) {
        // The kernel's buffer is full: again once the client has taken some.
        if (!it->writable) {
          it->writable = std::make_unique<QSocketNotifier>(out, QSocketNotifier::Write);
          connect(it->writable.get(), &QSocketNotifier::activated, this, [this, it] {
            it->writable->setEnabled(false);
            pump(it);
          });
        }
        it->writable->setEnabled(true);
        return;
      }
      // The file ended early, could not be read, or the client is gone: the length sent is
      // wrong now, and only closing tells the client.
      it->file.reset();
      it->writable.reset();
      it->answering = false;
      answer_and_close(it, std::nullopt);
      return;
    }
    it->file.reset();
    it->writable.reset();
  }
  if (it->file || socket->bytesToWrite() > 0) return;
  it->answering = false;
  if (!it->keep) {
    answer_and_close(it, std::nullopt);
    return;
  }
  // What the client sent meanwhile waits in the socket: the next request.
  read(it);
}

void FrontDoor::answer_and_close(Connections::iterator it, const std::optional<Response>& last) {
  QTcpSocket* socket = it->socket;
  if (last) socket->write(serialize(*last, false, false));
  it->closing = true;
  it->buffer.clear();
  // Only this side is closed once the answer is out, and what the client still sends is read
  // and dropped: closing outright would answer it with a reset, which can reach the client
  // before the answer it was sent and wipe it out. The reaper ends it if the client never does.
  const auto half_close = [socket] {
    if (socket->bytesToWrite() == 0)
      ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
  };
  connect(socket, &QTcpSocket::bytesWritten, socket, half_close);
  socket->flush();
  half_close();
}

void FrontDoor::drop(Connections::iterator it) {
  QTcpSocket* socket = it->socket;
  it->writable.reset();  // before its descriptor goes
  const QHostAddress peer = it->peer;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
  connections_.erase(it);
  count_out(peer);
}

void FrontDoor::count_out(const QHostAddress& peer) {
  const auto found = per_address_.find(peer);
  if (found == per_address_.end()) return;
  if (--found.value() <= 0) per_address_.erase(found);
}

void FrontDoor::reap_slow_heads() {
  const qint64 now = clock_.elapsed();
  for (auto it = connections_.begin(); it != connections_.end();) {
    const auto next = std::next(it);
    if (now - it->since >= (it->answering ? limits_.answer_ms : limits_.head_ms)) {
      // An answer that has not moved for as long means a client that does not read: it is let
      // go without a word, which could only land inside that answer.
      if (!it->buffer.isEmpty() && !it->closing && !it->answering) {
        // Best effort: a head begun and never finished is told why it is closed.
        it->socket->write(
            serialize(plain_text(408, "La petición tardó demasiado.\n"), false, false));
        it->socket->flush();
      }
      drop(it);
    }
    it = next;
  }
}

}  // namespace forms::web
