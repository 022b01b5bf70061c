#include "page_socket.hpp"

#include <QCryptographicHash>
#include <QStringDecoder>

#include "http.hpp"

namespace forms::web {

namespace {

constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr quint8 kContinuation = 0x0;
constexpr quint8 kText = 0x1;
constexpr quint8 kBinary = 0x2;
constexpr quint8 kClose = 0x8;
constexpr quint8 kPing = 0x9;
constexpr quint8 kPong = 0xA;
// Pongs are not written to a page that leaves this much unread: its pings are a flood.
constexpr qint64 kPongBacklog = 64 * 1024;
// The kernel's send buffer for a page (Linux doubles it for its own bookkeeping).
constexpr int kKernelBuffer = 128 * 1024;
// How long a closing connection waits for the page's answer or for its bytes to leave.
constexpr int kLinger = 2000;  // ms

bool valid_utf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = decoder.decode(bytes);
  return !decoder.hasError();
}

// The codes a close frame may carry (RFC 6455 7.4).
bool valid_close_code(quint16 code) {
  if (code >= 3000 && code <= 4999) return true;
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011);
}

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
    : socket_(std::move(socket)), peer_(request.peer), max_message_(max_message) {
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
  buffer_.clear();
  message_.clear();
  emit closed();
}

void PageSocket::fail(quint16 code, const QString& cause) {
  failed_ = true;
  buffer_.clear();
  message_.clear();
  emit broken(code, cause);
}

void PageSocket::read() {
  if (gone_) return;
  QByteArray data = socket_->readAll();
  if (failed_ || close_received_) return;  // nothing more is taken from this page
  buffer_ += data;
  while (!failed_ && !close_received_ && take_frame()) {
  }
}

bool PageSocket::take_frame() {
  if (buffer_.size() < 2) return false;
  const auto b0 = static_cast<quint8>(buffer_[0]);
  const auto b1 = static_cast<quint8>(buffer_[1]);
  const bool fin = (b0 & 0x80) != 0;
  const quint8 opcode = b0 & 0x0f;
  if ((b0 & 0x70) != 0) {
    fail(1002, QStringLiteral("trama con bits reservados"));
    return false;
  }
  if (opcode > kBinary && opcode != kClose && opcode != kPing && opcode != kPong) {
    fail(1002, QStringLiteral("trama de código reservado"));
    return false;
  }
  if ((b1 & 0x80) == 0) {
    fail(1002, QStringLiteral("trama sin máscara"));
    return false;
  }
  const bool is_control = opcode >= kClose;
  quint64 length = b1 & 0x7f;
  qsizetype at = 2;
  if (is_control && (!fin || length > 125)) {
    fail(1002, QStringLiteral("trama de control no válida"));
    return false;
  }
  if (length == 126) {
    if (buffer_.size() < 4) return false;
    length = (static_cast<quint64>(static_cast<quint8>(buffer_[2])) << 8) |
             static_cast<quint8>(buffer_[3]);
    at = 4;
  } else if (length == 127) {
    if (buffer_.size() < 10) return false;
    length = 0;
    for (int i = 2; i < 10; ++i)
      length = (length << 8) | static_cast<quint8>(buffer_[i]);
    at = 10;
    if ((length >> 63) != 0) {
      fail(1002, QStringLiteral("trama de longitud no válida"));
      return false;
    }
  }
  if (length > static_cast<quint64>(max_message_) ||
      static_cast<quint64>(message_.size()) + length > static_cast<quint64>(max_message_)) {
    fail(1009, QStringLiteral("mensaje demasiado grande"));
    return false;
  }
  const qsizetype size = static_cast<qsizetype>(length);
  if (buffer_.size() < at + 4 + size) return false;
  const char* mask = buffer_.constData() + at;
  QByteArray payload = buffer_.mid(at + 4, size);
  for (qsizetype i = 0; i < size; ++i)
    payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
  buffer_.remove(0, at + 4 + size);

  switch (opcode) {
    case kPing:
      emit control();
      if (!close_sent_ && backlog() < kPongBacklog) send_frame(kPong, payload);
      return !failed_;
    case kPong:
      emit control();
      return !failed_;
    case kClose: {
      if (payload.size() == 1) {
        fail(1002, QStringLiteral("cierre mal formado"));
        return false;
      }
      quint16 code = 1000;
      if (payload.size() >= 2) {
        code = static_cast<quint16>((static_cast<quint8>(payload[0]) << 8) |
                                    static_cast<quint8>(payload[1]));
        if (!valid_close_code(code) || !valid_utf8(QByteArrayView(payload).sliced(2))) {
          fail(1002, QStringLiteral("cierre mal formado"));
          return false;
        }
      }
      close_received_ = true;
      buffer_.clear();
      if (!close_sent_) {
        close_sent_ = true;
        const QByteArray echo = payload.left(2);
        send_frame(kClose, echo);
      }
      // The server closes the connection first (RFC 6455 7.1.1), once its bytes are out.
      socket_->disconnectFromHost();
      linger_.start();
      return false;
    }
    case kContinuation:
      if (message_opcode_ == 0) {
        fail(1002, QStringLiteral("continuación sin mensaje"));
        return false;
      }
      message_ += payload;
      break;
    default:  // text or binary
      if (message_opcode_ != 0) {
        fail(1002, QStringLiteral("mensaje nuevo en medio de otro"));
        return false;
      }
      message_opcode_ = opcode;
      message_ = std::move(payload);
      break;
  }
  if (!fin) return true;
  const quint8 kind = message_opcode_;
  const QByteArray message = std::move(message_);
  message_ = {};
  message_opcode_ = 0;
  // Once this end has closed, what the page still sends is read only to find its close.
  if (close_sent_) return true;
  if (kind == kBinary) {
    emit binary();
    return !failed_;
  }
  if (!valid_utf8(message)) {
    fail(1007, QStringLiteral("texto que no es UTF-8"));
    return false;
  }
  emit text(message);
  return !failed_;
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
