#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>

#include "frame_reader.hpp"

namespace forms::web {

struct Request;
struct Response;

// The server's end of a page's WebSocket (RFC 6455), over the socket the front door handed on.
// Every frame is checked as the RFC asks of a server (FrameReader). What breaks a rule is
// reported, not answered: the owner tells the page why and closes.
class PageSocket final : public QObject {
  Q_OBJECT

 public:
  // An HTTP answer for an upgrade request that is no valid WebSocket handshake, or nullopt.
  static std::optional<Response> refusal(const Request& request);

  // Answers the handshake of `request` (which refusal() let through) on `socket`.
  PageSocket(std::unique_ptr<QTcpSocket> socket, const Request& request, qint64 max_message);
  ~PageSocket() override;

  // Neither closing nor closed: a message sent now reaches the page.
  bool is_open() const { return !close_sent_ && !gone_; }
  void send_text(const QByteArray& utf8);
  // Sends a close frame; the connection ends when the page answers it, or soon after.
  void close(quint16 code, const QByteArray& reason);
  // Bytes written and not yet taken by the page's connection.
  qint64 backlog() const;
  QHostAddress peer() const { return peer_; }

 signals:
  void text(const QByteArray& utf8);
  void binary();
  // A ping or a pong: the owner counts them as it counts messages.
  void control();
  // The page broke the protocol: close with this code.
  void broken(quint16 code, const QString& cause);
  // The page closed, or its connection is gone.
  void closed();

 private:
  void read();
  void take(PageFrame frame);
  void fail(quint16 code, const QString& cause);
  void send_frame(quint8 opcode, QByteArrayView payload);
  void finish();

  std::unique_ptr<QTcpSocket> socket_;
  QHostAddress peer_;
  FrameReader frames_;
  bool close_sent_ = false;
  bool close_received_ = false;
  bool failed_ = false;
  bool gone_ = false;
  QTimer linger_;
};

}  // namespace forms::web
