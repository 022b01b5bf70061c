/*
 * Turns the raw bytes of a page's WebSocket into whole messages and control frames. feed() appends
 * to buffer_, and next() runs take_frame() until it yields a PageFrame, needs more bytes or has
 * stopped. Data frames gather in message_ until one carries the final bit, while control frames go
 * out at once, even between fragments. A broken rule goes through stop(), which records the fault
 * and drops the held bytes; done_ then stays set, so later bytes are ignored.
 */
#include "frame_reader.hpp"

#include <QStringDecoder>
#include <utility>

namespace forms::web {

namespace {

constexpr quint8 kContinuation = 0x0;
constexpr quint8 kBinary = 0x2;
constexpr quint8 kClose = 0x8;
constexpr quint8 kPing = 0x9;
constexpr quint8 kPong = 0xA;

bool valid_utf8(QByteArrayView bytes) {
  // Stateless makes a sequence cut short at the end an error, instead of keeping it for a next
  // call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() is lazy: the work happens in this conversion to QString, so hasError() tells nothing
  // before it.
  const QString decoded = decoder.decode(bytes);
  return !decoder.hasError();
}

// The codes a close frame may carry (RFC 6455 7.4).
bool valid_close_code(quint16 code) {
  if (code >= 3000 && code <= 4999) return true;
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011);
}

}  // namespace

void FrameReader::feed(QByteArrayView bytes) {
  if (!done_) buffer_ += bytes;
}

void FrameReader::clear() {
  done_ = true;
  buffer_ = {};
  message_ = {};
}

void FrameReader::stop(quint16 code, const char* cause) {
  fault_ = FrameFault{code, QString::fromUtf8(cause)};
  clear();
}

std::optional<PageFrame> FrameReader::next() {
  std::optional<PageFrame> frame;
  while (!frame && !done_ && take_frame(frame)) {
  }
  return frame;
}

bool FrameReader::take_frame(std::optional<PageFrame>& out) {
  const QByteArrayView buffer(buffer_);
  if (buffer.size() < 2) return false;
  const auto b0 = static_cast<quint8>(buffer[0]);
  const auto b1 = static_cast<quint8>(buffer[1]);
  const bool fin = (b0 & 0x80) != 0;
  const quint8 opcode = b0 & 0x0f;
  if ((b0 & 0x70) != 0) {
    stop(1002, "trama con bits reservados");
    return false;
  }
  if (opcode > kBinary && opcode != kClose && opcode != kPing && opcode != kPong) {
    stop(1002, "trama de código reservado");
    return false;
  }
  if ((b1 & 0x80) == 0) {
    stop(1002, "trama sin máscara");
    return false;
  }
  const bool is_control = opcode >= kClose;
  quint64 length = b1 & 0x7f;
  qsizetype at = 2;
  // Checked before the extended lengths are read: 126 and 127 are over 125, so only data frames
  // get past here with them.
  if (is_control && (!fin || length > 125)) {
    stop(1002, "trama de control no válida");
    return false;
  }
  if (length == 126) {
    if (buffer.size() < 4) return false;
    length = (static_cast<quint64>(static_cast<quint8>(buffer[2])) << 8) |
             static_cast<quint8>(buffer[3]);
    at = 4;
  } else if (length == 127) {
    if (buffer.size() < 10) return false;
    length = 0;
    for (int i = 2; i < 10; ++i)
      length = (length << 8) | static_cast<quint8>(buffer[i]);
    at = 10;
    // With the top bit clear, the length fits the signed qsizetype it is cast to below.
    if ((length >> 63) != 0) {
      stop(1002, "trama de longitud no válida");
      return false;
    }
  }
  // A control frame between a message's fragments is no part of it.
  const quint64 message_size = is_control ? 0 : static_cast<quint64>(message_.size());
  // The length is compared alone first, so that the sum cannot wrap. With a maximum of 100 and 60
  // bytes gathered, a frame of 50 stops here, before its payload has come.
  if (length > static_cast<quint64>(max_message_) ||
      message_size + length > static_cast<quint64>(max_message_)) {
    stop(1009, "mensaje demasiado grande");
    return false;
  }
  const auto size = static_cast<qsizetype>(length);
  // Nothing has been removed yet, so an incomplete frame is simply parsed again from its first
  // byte on the next call.
  if (buffer.size() < at + 4 + size) return false;
  const char* mask = buffer.data() + at;
  QByteArray payload = buffer.sliced(at + 4, size).toByteArray();
  // mask points into buffer_, so the payload is unmasked before the frame is removed.
  for (qsizetype i = 0; i < size; ++i)
    payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
  buffer_.remove(0, at + 4 + size);

  switch (opcode) {
    case kPing:
      out = PageFrame{PageFrame::Kind::ping, std::move(payload)};
      return true;
    case kPong:
      out = PageFrame{PageFrame::Kind::pong, std::move(payload)};
      return true;
    case kClose: {
      if (payload.size() == 1) {
        stop(1002, "cierre mal formado");
        return false;
      }
      // An empty close is accepted. Otherwise the code comes high byte first: 0x03 0xE8 is 1000.
      if (payload.size() >= 2) {
        const auto code = static_cast<quint16>((static_cast<quint8>(payload[0]) << 8) |
                                               static_cast<quint8>(payload[1]));
        if (!valid_close_code(code) || !valid_utf8(QByteArrayView(payload).sliced(2))) {
          stop(1002, "cierre mal formado");
          return false;
        }
      }
      // Nothing after the page's close is read.
      clear();
      // The payload is a copy of its own, so it outlives clear().
      out = PageFrame{PageFrame::Kind::close, std::move(payload)};
      return true;
    }
    case kContinuation:
      if (message_opcode_ == 0) {
        stop(1002, "continuación sin mensaje");
        return false;
      }
      message_ += payload;
      break;
    default:  // text or binary
      if (message_opcode_ != 0) {
        stop(1002, "mensaje nuevo en medio de otro");
        return false;
      }
      message_opcode_ = opcode;
      message_ = std::move(payload);
      break;
  }
  // True with no frame in out: next() goes on to the following fragment.
  if (!fin) return true;
  const quint8 kind = message_opcode_;
  QByteArray message = std::exchange(message_, {});
  message_opcode_ = 0;
  if (skip_messages_) return true;
  if (kind == kBinary) {
    out = PageFrame{PageFrame::Kind::binary, std::move(message)};
    return true;
  }
  // Checked on the joined message, since a character may be split between two fragments.
  if (!valid_utf8(message)) {
    stop(1007, "texto que no es UTF-8");
    return false;
  }
  out = PageFrame{PageFrame::Kind::text, std::move(message)};
  return true;
}

}  // namespace forms::web
