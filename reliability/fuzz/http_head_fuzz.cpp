#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"
#include "http.hpp"

// end_of_head and parse_head on whatever a client sends, heads one after another on one
// connection as the front door takes them. The first two bytes seed where the stream is cut.
//
// end_of_head: searched again and again as chunks arrive, from any point up to where the last
// search stopped, it finds what one search of the whole finds, and that is the first empty line.
// parse_head: what it takes holds no control character where a CR, LF or NUL could end a line
// or a string early (path, query, method, header names and values), names are lower-case tokens,
// values have no blanks around them, its framing is beyond doubt (one numeric length at most,
// never with a transfer coding; one Host in HTTP/1.1), and the request written out again reads
// back the same.

namespace {

using forms::web::Request;

bool is_tchar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool is_token(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (const char c : text) {
    if (!is_tchar(c)) return false;
  }
  return true;
}

// No control character but the tab, and, where `blank` is false, no space or tab at all.
bool is_clean(QByteArrayView text, bool blank) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return false;
    if (!blank && (c == ' ' || c == '\t')) return false;
  }
  return true;
}

void check_request(const Request& request) {
  FUZZ_CHECK(is_token(request.method));
  FUZZ_CHECK(request.path.startsWith('/'));
  FUZZ_CHECK(is_clean(request.path, false) && !request.path.contains('?'));
  FUZZ_CHECK(is_clean(request.query, false));
  FUZZ_CHECK(request.minor == 0 || request.minor == 1);
  for (const auto& [name, value] : request.headers) {
    FUZZ_CHECK(is_token(name) && name == name.toLower());
    FUZZ_CHECK(is_clean(value, true));
    FUZZ_CHECK(!value.startsWith(' ') && !value.startsWith('\t'));
    FUZZ_CHECK(!value.endsWith(' ') && !value.endsWith('\t'));
  }
  // Its end and its host are beyond doubt: one length at most, digits alone and never beside a
  // transfer coding; one Host in HTTP/1.1, at most one in 1.0.
  int lengths = 0;
  int hosts = 0;
  for (const auto& [name, value] : request.headers) {
    if (name == "host") ++hosts;
    if (name != "content-length") continue;
    ++lengths;
    FUZZ_CHECK(!value.isEmpty());
    for (const char c : value)
      FUZZ_CHECK(c >= '0' && c <= '9');
  }
  FUZZ_CHECK(lengths <= 1 && (lengths == 0 || request.header("transfer-encoding").isNull()));
  FUZZ_CHECK(request.minor == 0 ? hosts <= 1 : hosts == 1);
  // What the door and the routes ask of a request, on whatever it holds.
  [[maybe_unused]] const bool body = request.has_body();
  [[maybe_unused]] const bool keep = request.keep_alive();

  // Written out plainly, it reads back as the same request.
  QByteArray again = request.method + ' ' + request.path;
  if (!request.query.isEmpty()) again += '?' + request.query;
  again += " HTTP/1." + QByteArray::number(request.minor) + "\r\n";
  for (const auto& [name, value] : request.headers)
    again += name + ": " + value + "\r\n";
  again += "\r\n";
  FUZZ_CHECK(forms::web::end_of_head(again, 0) == again.size());
  const std::optional<Request> reread = forms::web::parse_head(again);
  FUZZ_CHECK(reread.has_value());
  FUZZ_CHECK(reread->method == request.method && reread->path == request.path);
  FUZZ_CHECK(reread->query == request.query && reread->minor == request.minor);
  FUZZ_CHECK(reread->headers == request.headers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::Draws draws(data[0] | (data[1] << 8U));
  const QByteArray stream(reinterpret_cast<const char*>(data + 2),
                          static_cast<qsizetype>(size - 2));
  qsizetype start = 0;
  for (int heads = 0; heads < 64 && start < stream.size(); ++heads) {
    const QByteArrayView rest = QByteArrayView(stream).sliced(start);
    const qsizetype whole = forms::web::end_of_head(rest, 0);
    if (whole >= 0) {
      FUZZ_CHECK(whole >= 2 && whole <= rest.size() && rest[whole - 1] == '\n');
      FUZZ_CHECK(forms::web::end_of_head(rest.first(whole - 1), 0) == -1);
    }

    // As it arrives: each search starts anywhere from up to four bytes before where the last
    // one stopped (the door starts three before) to just there.
    qsizetype found = -1;
    qsizetype had = 0;
    while (found < 0 && had < rest.size()) {
      const qsizetype now =
          had + static_cast<qsizetype>(draws.chunk(static_cast<std::size_t>(rest.size() - had)));
      const qsizetype from = had - static_cast<qsizetype>(draws.below(5));
      found = forms::web::end_of_head(rest.first(now), from < 0 ? 0 : from);
      if (found < 0) FUZZ_CHECK(whole < 0 || whole > now);
      had = now;
    }
    FUZZ_CHECK(found == whole);
    if (whole < 0) break;

    const std::optional<Request> request = forms::web::parse_head(rest.first(whole));
    if (request) check_request(*request);
    start += whole;
  }
  return 0;
}
