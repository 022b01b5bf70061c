// What the fuzzers of the front door found in the HTTP end, kept as cases of their own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <utility>

#include "http.hpp"

namespace {

using forms::web::parse_head;
using forms::web::Response;
using forms::web::serialize;

// A tab is no part of a request's target: the line is refused, while
// a tab inside a header's value stands.
TEST(HttpHead, ATabInTheRequestLineIsRefused) {
  for (const char* head :
       {"GET /ocho\tx HTTP/1.1\r\nHost: a\r\n\r\n", "GET /ocho\t HTTP/1.1\r\nHost: a\r\n\r\n",
        "GET /ws/seis?resume=n0.1\t2 HTTP/1.1\r\nHost: a\r\n\r\n"})
    EXPECT_FALSE(parse_head(head).has_value()) << head;
  const auto request = parse_head("GET /ocho HTTP/1.1\r\nHost: a\r\nUser-Agent: a\tb\r\n\r\n");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->path, "/ocho");
  EXPECT_EQ(request->header("user-agent"), "a\tb");
}

// Where a request ends, and whom it is for, is beyond doubt, or the head is refused: no length
// given twice or beside a transfer coding, no length that is not a number, one Host in HTTP/1.1.
TEST(HttpHead, FramingInDoubtIsRefused) {
  struct Case {
    const char* head;
    bool taken;
    bool body;  // has_body() of what is taken
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true, false},
      {"GET / HTTP/1.0\r\n\r\n", true, false},
      {"GET / HTTP/1.1\r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", false, false},
      {"GET / HTTP/1.0\r\nHost: a\r\nHost: a\r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n", true, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 000\r\n\r\n", true, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\n", true, true},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 99999999999999999999999\r\n\r\n", true, true},
      {"GET / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", true, true},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5, 5\r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: -1\r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: \r\n\r\n", false, false},
      {"GET / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
       false, false},
  };
  for (const Case& c : cases) {
    const auto request = parse_head(c.head);
    EXPECT_EQ(request.has_value(), c.taken) << c.head;
    if (request) {
      EXPECT_EQ(request->has_body(), c.body) << c.head;
    }
  }
}

// No name or value given to a response can end its head or add a header of its own.
TEST(HttpResponse, EveryHeaderStaysOnItsLine) {
  struct Case {
    QByteArray name;
    QByteArray value;
    QByteArray written;  // the header's line, or empty where it is left out
  };
  const Case cases[] = {
      {"Set-Cookie", "a=b\r\nLocation: /otra", "Set-Cookie: a=b  Location: /otra\r\n"},
      {"X-Fin", "a\r\n\r\n<script>", "X-Fin: a    <script>\r\n"},
      {"X-Nul", QByteArray("a\0b\nc", 5), "X-Nul: a b c\r\n"},
      {"X-Bien", "no-store", "X-Bien: no-store\r\n"},
      {"Bad Name", "v", ""},
      {"X: y\r\nZ", "v", ""},
      {"", "v", ""},
  };
  for (const Case& c : cases) {
    Response response;
    response.type = "text/plain\r\nX-Tipo: 1";
    response.headers.emplace_back(c.name, c.value);
    response.body = "hola";
    const QByteArray out = serialize(response, false, true);
    const QByteArray expected = "HTTP/1.1 200 OK\r\nContent-Type: text/plain  X-Tipo: 1\r\n" +
                                c.written +
                                "Content-Length: 4\r\nConnection: keep-alive\r\n\r\nhola";
    EXPECT_EQ(out, expected) << c.name.constData();
  }
}

}  // namespace
