#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace forms::web {

// One whole thing a page sent: a message (its fragments joined) or a control frame.
struct PageFrame {
  enum class Kind { text, binary, ping, pong, close };
  Kind kind;
  // A text message's UTF-8, a binary message's bytes, a ping's or pong's payload, a close's
  // code and reason as sent (empty when it has no code).
  QByteArray payload;
};

// Why the page's frames can be read no further: the close code to answer with, and the cause
// for the log.
struct FrameFault {
  quint16 code;
  QString cause;
};

// The frames of a page's WebSocket (RFC 6455, the server's side), from bytes in whatever chunks
// they arrive: masked, no reserved bits or opcodes, control frames short and whole, fragments in
// order, text in UTF-8, a close well formed, no message over the maximum (told as soon as a
// frame's header says so). It does no I/O, so that the server and the fuzzers share it.
class FrameReader {
 public:
  explicit FrameReader(qint64 max_message) : max_message_(max_message) {}

  void feed(QByteArrayView bytes);
  // The next whole message or control frame; nullopt while more bytes are needed, and for good
  // once the page broke a rule (fault() says which) or sent its close.
  std::optional<PageFrame> next();
  const std::optional<FrameFault>& fault() const { return fault_; }
  // Once this end has closed, what the page still sends is read only to find its close:
  // messages are neither returned nor checked.
  void skip_messages() { skip_messages_ = true; }
  // Lets go of every byte held; nothing more is read.
  void clear();

 private:
  // One frame from the buffer: true when it took one, false when it needs more or stopped.
  bool take_frame(std::optional<PageFrame>& out);
  void stop(quint16 code, const char* cause);

  qint64 max_message_;
  QByteArray buffer_;
  QByteArray message_;
  quint8 message_opcode_ = 0;  // 0: no message begun
  bool skip_messages_ = false;
  bool done_ = false;
  std::optional<FrameFault> fault_;
};

}  // namespace forms::web
