#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.hpp"
#include "http.hpp"

// serialize, on any response: the head is a status line and one line a header, with no CR, LF
// or NUL inside a line, so that no name or value can end the head or add a header of its own
// (header injection). Each header given stands in its place (a name that is no token is left
// out; a CR, LF or NUL in a value is a space), then Content-Length, the body's length (none for
// a 304), and Connection; the body follows the empty line whole, or not at all for HEAD and 304.

namespace {

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

QByteArray bytes(const std::string& text) {
  return {text.data(), static_cast<qsizetype>(text.size())};
}

bool is_token(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c))
      return false;
  }
  return true;
}

QByteArray as_written(QByteArray value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  forms::web::Response response;
  response.status = input.ConsumeIntegralInRange(100, 599);
  const bool head_only = input.ConsumeBool();
  const bool keep_alive = input.ConsumeBool();
  response.close = input.ConsumeBool();
  response.type = bytes(input.ConsumeRandomLengthString(64));
  const int count = input.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < count; ++i) {
    QByteArray name = bytes(input.ConsumeRandomLengthString(32));
    QByteArray value = bytes(input.ConsumeRandomLengthString(128));
    response.headers.emplace_back(std::move(name), std::move(value));
  }
  response.body = bytes(input.ConsumeRemainingBytesAsString());

  const QByteArray out = forms::web::serialize(response, head_only, keep_alive);
  const qsizetype blank = out.indexOf("\r\n\r\n");
  FUZZ_CHECK(blank >= 0);
  // A client that takes a bare LF for CR LF ends the head at the same place.
  FUZZ_CHECK(forms::web::end_of_head(out, 0) == blank + 4);
  const bool bodiless = response.status == 304;
  FUZZ_CHECK(out.sliced(blank + 4) == (head_only || bodiless ? QByteArray() : response.body));

  std::vector<QByteArrayView> lines;
  QByteArrayView head = QByteArrayView(out).first(blank);
  for (qsizetype at = head.indexOf("\r\n"); at >= 0; at = head.indexOf("\r\n")) {
    lines.push_back(head.first(at));
    head = head.sliced(at + 2);
  }
  lines.push_back(head);
  for (const QByteArrayView line : lines) {
    FUZZ_CHECK(!line.contains('\r') && !line.contains('\n') && !line.contains('\0'));
  }
  FUZZ_CHECK(lines.front().startsWith("HTTP/1.1 " + QByteArray::number(response.status) + ' '));

  Headers written;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(": ");
    FUZZ_CHECK(colon > 0 && is_token(lines[i].first(colon)));
    written.emplace_back(lines[i].first(colon).toByteArray(),
                         lines[i].sliced(colon + 2).toByteArray());
  }
  Headers expected;
  if (!response.type.isEmpty()) expected.emplace_back("Content-Type", as_written(response.type));
  for (const auto& [name, value] : response.headers) {
    if (is_token(name)) expected.emplace_back(name, as_written(value));
  }
  if (!bodiless) expected.emplace_back("Content-Length", QByteArray::number(response.body.size()));
  expected.emplace_back("Connection", keep_alive && !response.close ? "keep-alive" : "close");
  FUZZ_CHECK(written == expected);
  return 0;
}
