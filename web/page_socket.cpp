#include "page_socket.hpp"

#include <QCryptographicHash>

#include "http.hpp"

namespace forms::web {

namespace {

constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr quint8 kText = 0x1;
constexpr quint8 kClose = 0x8;
constexpr quint8 kPong = 0xA;
// Pongs are not written to a page that leaves this much unread: its pings are a flood.
constexpr qint64 kPongBacklog = 64 * 1024;
// The kernel's send buffer for a page (Linux doubles it for its own bookkeeping).
constexpr int kKernelBuffer = 128 * 1024;
// How long a closing connection waits for the page's answer or for its bytes to leave.
constexpr int kLinger = 2000;  // ms

QByteArray key_of(const Request& request) {
  return request.header("sec-websocket-key");
}

}  // namespace

std::optional<Response> PageSocket::refusal(const Request& request) {
  Response response;
  response.type = "text/plain; charset=utf-8";
  response.close = true;
  if (request.method != "GET" || !request.has_token("connection", "upgrade")) {
    response.status = 400;
    response.body = "Petición de WebSocket mal formada.\n";
    return response;
  }
  if (request.header("sec-websocket-version") != "13") {
    response.status = 426;
    response.headers.emplace_back("Sec-WebSocket-Version", "13");
    response.body = "Versión de WebSocket no admitida.\n";
    return response;
  }
  const QByteArray key = key_of(request);
  const auto decoded = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != 16) {
    response.status = 400;
    response.body = "Petición de WebSocket mal formada.\n";
    return response;
  }
  return std::nullopt;
}

PageSocket::PageSocket(std::unique_ptr<QTcpSocket> socket, const Request& request,
                       qint64 max_message)
    : socket_(std::move(socket)), peer_(request.peer), frames_(max_message) {
  // Each update is one small frame the page waits for: sent at once, not held back by Nagle's
  // algorithm for the acknowledgement of the one before.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // A fixed kernel buffer, not one that grows to megabytes for a page that does not read: a
  // page's messages are small, and what it leaves unread is bounded here and in backlog().
  socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kKernelBuffer);
  const QByteArray accept =
      QCryptographicHash::hash(key_of(request) + kGuid, QCryptographicHash::Sha1).toBase64();
  socket_->write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
      "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
      accept + "\r\n\r\n");
  linger_.setSingleShot(true);
  linger_.setInterval(kLinger);
  connect(&linger_, &QTimer::timeout, this, [this] { socket_->abort(); });
  connect(socket_.get(), &QTcpSocket::readyRead, this, &PageSocket::read);
  connect(socket_.get(), &QTcpSocket::disconnected, this, &PageSocket::finish);
  socket_->flush();
  if (socket_->state() != QAbstractSocket::ConnectedState) {
    QTimer::singleShot(0, this, &PageSocket::finish);
  } else if (socket_->bytesAvailable() > 0) {
    QTimer::singleShot(0, this, &PageSocket::read);
  }
}

PageSocket::~PageSocket() {
  socket_->disconnect(this);
  socket_->abort();
}

qint64 PageSocket::backlog() const {
  return socket_->bytesToWrite();
}

void PageSocket::finish() {
  if (gone_) return;
  gone_ = true;
  linger_.stop();
  frames_.clear();
  emit closed();
}

void PageSocket::fail(quint16 code, const QString& cause) {
  failed_ = true;
  frames_.clear();
  emit broken(code, cause);
}

void PageSocket::read() {
  if (gone_) return;
  QByteArray data = socket_->readAll();
  if (failed_ || close_received_) return;  // nothing more is taken from this page
  frames_.feed(data);
  while (!failed_ && !close_received_) {
    std::optional<PageFrame> frame = frames_.next();
    if (!frame) {
      if (const auto& fault = frames_.fault()) fail(fault->code, fault->cause);
      return;
    }
    take(std::move(*frame));
  }
}

void PageSocket::take(PageFrame frame) {
  switch (frame.kind) {
    case PageFrame::Kind::ping:
      emit control();
      if (!close_sent_ && backlog() < kPongBacklog) send_frame(kPong, frame.payload);
      break;
    case PageFrame::Kind::pong:
      emit control();
      break;
    case PageFrame::Kind::close:
      close_received_ = true;
      if (!close_sent_) {
        close_sent_ = true;
        const QByteArray echo = frame.payload.left(2);
        send_frame(kClose, echo);
      }
      // The server closes the connection first (RFC 6455 7.1.1), once its bytes are out.
      socket_->disconnectFromHost();
      linger_.start();
      break;
    case PageFrame::Kind::binary:
      emit binary();
      break;
    case PageFrame::Kind::text:
      emit text(frame.payload);
      break;
  }
}

void PageSocket::send_frame(quint8 opcode, QByteArrayView payload) {
  QByteArray frame;
  frame.reserve(payload.size() + 10);
  frame.append(static_cast<char>(0x80 | opcode));
  const auto size = static_cast<quint64>(payload.size());
  if (size < 126) {
    frame.append(static_cast<char>(size));
  } else if (size <= 0xffff) {
    frame.append(static_cast<char>(126));
    frame.append(static_cast<char>(size >> 8));
    frame.append(static_cast<char>(size & 0xff));
  } else {
    frame.append(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8)
      frame.append(static_cast<char>((size >> shift) & 0xff));
  }
  frame.append(payload);
  socket_->write(frame);
}

void PageSocket::send_text(const QByteArray& utf8) {
  if (!is_open()) return;
  send_frame(kText, utf8);
}

void PageSocket::close(quint16 code, const QByteArray& reason) {
  if (gone_ || close_sent_) return;
  close_sent_ = true;
  frames_.skip_messages();
  QByteArray payload;
  payload.append(static_cast<char>(code >> 8));
  payload.append(static_cast<char>(code & 0xff));
  // A close frame's payload is at most 125 bytes.
  payload.append(reason.left(123));
  send_frame(kClose, payload);
  socket_->flush();
  if (close_received_ || failed_) socket_->disconnectFromHost();
  linger_.start();
}

}  // namespace forms::web
