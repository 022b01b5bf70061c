#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QHostAddress>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace forms::web {

// A request's head, as the front door read it whole.
struct Request {
  QByteArray method;
  QByteArray path;   // as sent, never decoded: every route is a fixed name
  QByteArray query;  // after '?', as sent
  int minor = 1;     // HTTP/1.minor
  std::vector<std::pair<QByteArray, QByteArray>> headers;  // names in lower case
  QHostAddress peer;

  // The value of a header (the first, if repeated), or null.
  QByteArray header(QByteArrayView name) const;
  // Whether a comma-separated header holds this token, in any case.
  bool has_token(QByteArrayView name, QByteArrayView token) const;
  bool keep_alive() const;
  // Whether it says a body follows (a Content-Length other than 0, or any Transfer-Encoding).
  bool has_body() const;
};

// Parses a head, from its request line to the empty line that ends it, inclusive. nullopt for
// anything that is not a well-formed HTTP/1.x request head, or whose framing is in doubt: a
// Content-Length that is no number, given twice or beside a Transfer-Encoding, and for HTTP/1.1
// no Host or two (RFC 9112 3.2, 6.3).
std::optional<Request> parse_head(QByteArrayView head);

// Where the head in `buffer` ends (just past its empty line), or -1 while it is incomplete;
// `from` is where the search may start, since what came before was searched already.
qsizetype end_of_head(QByteArrayView buffer, qsizetype from);

struct Response {
  int status = 200;
  QByteArray type;
  QByteArray body;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  bool close = false;  // the connection closes after it
  // A body too large to hold whole (a file), read and sent piece by piece in place of `body`:
  // `file_size` bytes from where it stands.
  std::shared_ptr<QFile> file;
  qint64 file_size = 0;
};

// The response as bytes; for HEAD, the head alone, with the body's length. Of one with a `file`,
// the head alone: the file follows.
QByteArray serialize(const Response& response, bool head_only, bool keep_alive);

}  // namespace forms::web
