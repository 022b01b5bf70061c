#include "http.hpp"

#include <algorithm>

namespace forms::web {

namespace {

bool is_token_char(char c) {
  // RFC 9110's tchar.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Only narrows the view: the result still points into the caller's bytes.
QByteArrayView trimmed(QByteArrayView text) {
  while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
    text = text.sliced(1);
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
    text.chop(1);
  return text;
}

bool is_token(QByteArrayView text) {
  // all_of is true for an empty range, so emptiness is refused apart.
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// A value as it may stand on its header's line: a CR, LF or NUL in it is written as a space,
// so that no value can end the head or add a header of its own.
QByteArray field_value(QByteArray value) {
  std::replace_if(
      value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
  return value;
}

const char* reason_of(int status) {
  switch (status) {
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 426:
      return "Upgrade Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

}  // namespace

// The name must be given in lower case, as the comparison is exact. The first of several equal
// headers wins, and a null array means there is none.
QByteArray Request::header(QByteArrayView name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

bool Request::has_token(QByteArrayView name, QByteArrayView token) const {
  // Goes through every header of that name, so a token is found in a second line too, or inside a
  // list: "keep-alive, Upgrade" holds "upgrade".
  for (const auto& [key, value] : headers) {
    if (key != name) continue;
    for (const QByteArray& part : value.split(',')) {
      if (trimmed(part).compare(token, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

bool Request::keep_alive() const {
  // "close" wins even if "keep-alive" is there as well. Without either, HTTP/1.1 stays open and
  // 1.0 does not.
  if (has_token("connection", "close")) return false;
  return minor >= 1 || has_token("connection", "keep-alive");
}

bool Request::has_body() const {
  if (!header("transfer-encoding").isNull()) return true;
  const QByteArray length = header("content-length");
  // Digits alone, once parse_head has taken it: any but zeros is a length, however large.
  return !length.isNull() &&
         !std::all_of(length.begin(), length.end(), [](char c) { return c == '0'; });
}

// Returns the index just past the empty line, or -1. In "GET / HTTP/1.1\r\n\r\n" the last LF is at
// 17, so the result is 18. Each LF is judged by the two bytes before it, whatever `from` is, so a
// search may resume at the first byte not yet seen.
qsizetype end_of_head(QByteArrayView buffer, qsizetype from) {
  // An empty line ends the head; a bare LF is taken for CR LF, as most servers do.
  for (qsizetype i = std::max<qsizetype>(from, 1); i < buffer.size(); ++i) {
    if (buffer[i] != '\n') continue;
    if (buffer[i - 1] == '\n') return i + 1;
    if (i >= 2 && buffer[i - 1] == '\r' && buffer[i - 2] == '\n') return i + 1;
  }
  return -1;
}

std::optional<Request> parse_head(QByteArrayView head) {
  Request request;
  bool first = true;
  while (!head.isEmpty()) {
    const qsizetype lf = head.indexOf('\n');
    if (lf < 0) return std::nullopt;
    QByteArrayView line = head.first(lf);
    head = head.sliced(lf + 1);
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) break;
    for (const char c : line) {
      // No control characters but the tab, in a line or a value.
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return std::nullopt;
    }
    if (first) {
      first = false;
      // A tab is taken in a header's value only: the request line is words between spaces.
      if (line.contains('\t')) return std::nullopt;
      const qsizetype sp1 = line.indexOf(' ');
      const qsizetype sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
      if (sp1 <= 0 || sp2 < 0 || line.indexOf(' ', sp2 + 1) >= 0) return std::nullopt;
      const QByteArrayView method = line.first(sp1);
      const QByteArrayView target = line.sliced(sp1 + 1, sp2 - sp1 - 1);
      const QByteArrayView version = line.sliced(sp2 + 1);
      for (const char c : method) {
        if (!is_token_char(c)) return std::nullopt;
      }
      if (version == "HTTP/1.1") {
        request.minor = 1;
      } else if (version == "HTTP/1.0") {
        request.minor = 0;
      } else {
        return std::nullopt;
      }
      if (!target.startsWith('/')) return std::nullopt;
      request.method = method.toByteArray();
      const qsizetype question = target.indexOf('?');
      request.path = (question < 0 ? target : target.first(question)).toByteArray();
      if (question >= 0) request.query = target.sliced(question + 1).toByteArray();
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return std::nullopt;
    const QByteArrayView name = line.first(colon);
    for (const char c : name) {
      if (!is_token_char(c)) return std::nullopt;
    }
    request.headers.emplace_back(name.toByteArray().toLower(),
                                 trimmed(line.sliced(colon + 1)).toByteArray());
  }
  if (first) return std::nullopt;
  // Where a request ends must be beyond doubt: two lengths, or a length beside a transfer
  // coding, let a proxy in front and this server each take a different end.
  int lengths = 0;
  int hosts = 0;
  for (const auto& [name, value] : request.headers) {
    if (name == "host") ++hosts;
    if (name != "content-length") continue;
    ++lengths;
    if (value.isEmpty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
  }
  if (lengths > 1 || (lengths == 1 && !request.header("transfer-encoding").isNull()))
    return std::nullopt;
  if (hosts > 1 || (request.minor >= 1 && hosts == 0)) return std::nullopt;
  return request;
}

QByteArray serialize(const Response& response, bool head_only, bool keep_alive) {
  QByteArray out =
      "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason_of(response.status) + "\r\n";
  if (!response.type.isEmpty()) out += "Content-Type: " + field_value(response.type) + "\r\n";
  for (const auto& [name, value] : response.headers) {
    if (is_token(name)) out += name + ": " + field_value(value) + "\r\n";
  }
  // A 304 has no body, and a length would have to be the one of the body it stands for.
  const bool bodiless = response.status == 304;
  const qint64 length = response.file ? response.file_size : response.body.size();
  if (!bodiless) out += "Content-Length: " + QByteArray::number(length) + "\r\n";
  out += keep_alive && !response.close ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  if (!head_only && !bodiless && !response.file) out += response.body;
  return out;
}

}  // namespace forms::web
