// The site folder as the server serves it: what each path reaches, the headers and cache rule of
// each file, revalidation, and every way out of the folder refused.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "http.hpp"
#include "site_folder.hpp"

namespace {

using forms::web::Request;
using forms::web::Response;
using forms::web::SiteFolder;

// A site, a secret beside it, and a folder standing for the system's fonts.
class SiteFolderTest : public ::testing::Test {
 protected:
  // An ASSERT that fails here or in write or link returns only from that function, but googletest
  // then skips the test body, so no case runs on half a site.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QDir top(dir_.path());
    ASSERT_TRUE(
        top.mkpath(QStringLiteral("site/ocho")) && top.mkpath(QStringLiteral("site/fonts")) &&
        top.mkpath(QStringLiteral("site/icons")) && top.mkpath(QStringLiteral("system-fonts")));
    write("site/index.html", "<!DOCTYPE html>lista");
    write("site/ocho/index.html", "<!DOCTYPE html>ocho");
    write("site/page.js", "page();");
    // The hexadecimal part between the dots is what sets this name apart from page.js in the cache
    // test.
    write("site/forms.0123abcd.js", "module();");
    // The file does exist, so a 404 for it comes from its leading dot and not from its absence.
    write("site/.oculto", "no");
    write("secret.txt", "secreto");
    write("system-fonts/face.ttf", "face");
    // A relative target is resolved from the link's own folder: from site/fonts, two steps up is
    // the temporary folder, and system-fonts lies beside site.
    link("../../system-fonts/face.ttf", "site/fonts/face.ttf");
    // In the right folder and with a font's ending, yet it leads to neither the site nor the
    // system's fonts: the link's destination decides, not its name.
    link("../../secret.txt", "site/fonts/secret.ttf");
    link("../secret.txt", "site/escape.txt");
    link("..", "site/up");
    // The same target as site/fonts/face.ttf, which is served; reached through icons/ it must not
    // be.
    link("../../system-fonts/face.ttf", "site/icons/face.ttf");
    // A link that stays within the site is served, so links are not refused as such.
    link("page.js", "site/inside.js");
  }
  void write(const char* name, const QByteArray& text) {
    QFile file(dir_.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // The target is stored as written, while the name is taken from the temporary folder.
  void link(const char* target, const char* name) {
    ASSERT_TRUE(QFile::link(QString::fromLatin1(target), dir_.filePath(QString::fromLatin1(name))));
  }
  SiteFolder site() const {
    return SiteFolder(dir_.filePath(QStringLiteral("site")),
                      dir_.filePath(QStringLiteral("system-fonts")));
  }
  // The target goes through the real parser, still percent-encoded, so parsing and lookup are
  // tested together. A head that does not parse fails the test and gives an empty Response; ASSERT
  // cannot be used in a function that returns a value.
  static Response get(const SiteFolder& site, const QByteArray& target,
                      const QByteArray& method = "GET") {
    const std::optional<Request> request =
        forms::web::parse_head(method + ' ' + target + " HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(request.has_value()) << target.constData();
    return request ? site.answer(*request) : Response{};
  }
  // The first header of exactly this name, case included. A missing one gives an empty array, the
  // same as an empty value.
  static QByteArray header(const Response& response, const QByteArray& name) {
    for (const auto& [key, value] : response.headers) {
      if (key == name) return value;
    }
    return {};
  }
  // Reading moves the file's position, so take the body once per response: a second call would
  // find nothing left.
  static QByteArray body(const Response& response) {
    return response.file ? response.file->readAll() : response.body;
  }

  QTemporaryDir dir_;
};

TEST_F(SiteFolderTest, EachPathReachesItsFile) {
  const SiteFolder folder = site();
  ASSERT_TRUE(folder.valid());
  struct Case {
    const char* target;
    const char* body;
    const char* type;
  };
  // The query plays no part in finding the file, and escapes are decoded first: %61 is "a", so
  // /p%61ge.js is /page.js.
  const Case cases[] = {
      {"/", "<!DOCTYPE html>lista", "text/html; charset=utf-8"},
      {"/index.html", "<!DOCTYPE html>lista", "text/html; charset=utf-8"},
      {"/ocho/", "<!DOCTYPE html>ocho", "text/html; charset=utf-8"},
      {"/ocho/index.html?x=1", "<!DOCTYPE html>ocho", "text/html; charset=utf-8"},
      {"/page.js", "page();", "text/javascript; charset=utf-8"},
      {"/p%61ge.js", "page();", "text/javascript; charset=utf-8"},
      {"/inside.js", "page();", "text/javascript; charset=utf-8"},
      {"/fonts/face.ttf", "face", "font/ttf"},
  };
  for (const Case& c : cases) {
    const Response response = get(folder, c.target);
    EXPECT_EQ(response.status, 200) << c.target;
    EXPECT_EQ(body(response), c.body) << c.target;
    EXPECT_EQ(response.type, c.type) << c.target;
    EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff") << c.target;
    EXPECT_TRUE(header(response, "Content-Security-Policy").contains("frame-ancestors 'none'"));
    // The closing semicolon is part of the match, so one more source added to script-src would
    // fail here.
    EXPECT_TRUE(header(response, "Content-Security-Policy")
                    .contains("script-src 'self' 'wasm-unsafe-eval';"));
  }
  // HEAD is GET's answer; the door leaves its body out.
  EXPECT_EQ(get(folder, "/page.js", "HEAD").status, 200);
}

TEST_F(SiteFolderTest, AFolderWithoutItsSlashIsSentToIt) {
  const Response response = get(site(), "/ocho?x=1");
  EXPECT_EQ(response.status, 301);
  // The query must survive the redirect. The slash matters to the browser, which resolves a page's
  // relative links from the last slash of its address.
  EXPECT_EQ(header(response, "Location"), "/ocho/?x=1");
}

// A name that carries its content's hash keeps a year; the pages and every other file are
// revalidated, and an unchanged one comes back as 304 with no body.
TEST_F(SiteFolderTest, CacheRulesAndRevalidation) {
  const SiteFolder folder = site();
  // 31536000 seconds is 365 days of 86400.
  EXPECT_EQ(header(get(folder, "/forms.0123abcd.js"), "Cache-Control"),
            "public, max-age=31536000, immutable");
  for (const char* target : {"/", "/ocho/", "/page.js", "/fonts/face.ttf"})
    EXPECT_EQ(header(get(folder, target), "Cache-Control"), "no-cache") << target;
  const Response first = get(folder, "/page.js");
  const QByteArray tag = header(first, "ETag");
  // An empty tag would leave the conditional request below with nothing to match.
  ASSERT_FALSE(tag.isEmpty());
  EXPECT_FALSE(header(first, "Last-Modified").isEmpty());
  // Parsed here because get() has no way to add a header.
  const auto again = forms::web::parse_head(
      "GET /page.js HTTP/1.1\r\nHost: a\r\nIf-None-Match: " + tag + "\r\n\r\n");
  ASSERT_TRUE(again.has_value());
  const Response revalidated = folder.answer(*again);
  EXPECT_EQ(revalidated.status, 304);
  EXPECT_FALSE(revalidated.file);
  EXPECT_EQ(header(revalidated, "ETag"), tag);
  const QByteArray out = forms::web::serialize(revalidated, false, true);
  // The blank line that ends the head is the last thing written, so no body follows.
  EXPECT_TRUE(out.endsWith("\r\n\r\n"));
  EXPECT_FALSE(out.contains("Content-Length"));
  // Another file's tag is no match.
  const auto other = forms::web::parse_head(
      "GET /index.html HTTP/1.1\r\nHost: a\r\nIf-None-Match: " + tag + "\r\n\r\n");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(folder.answer(*other).status, 200);
}

// Nothing outside the folder, however the path is spelt or wherever a link leads; the system's
// fonts only through fonts/.
TEST_F(SiteFolderTest, NothingOutsideTheFolderIsReached) {
  const SiteFolder folder = site();
  // Some of these would land on a real file if tidied up: /ocho/%2e%2e/index.html comes to
  // /index.html, inside the site. They are still 404, so the spelling itself is refused and not
  // just where it leads.
  for (const char* target :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/ocho/../../secret.txt", "/ocho/%2e%2e/index.html",
        "/%2E%2E%2Fsecret.txt", "/..%5csecret.txt", "/.oculto", "/%2eoculto", "/ocho//index.html",
        "/page.js/", "/ocho/index.html/", "/page%00.js", "/escape.txt", "/up/secret.txt",
        "/fonts/secret.ttf", "/icons/face.ttf", "/sin-programa", "/sin-programa/", "/ocho/x"}) {
    const Response response = get(folder, target);
    // The same status as for a name that does not exist, so the answer does not tell that
    // something is there.
    EXPECT_EQ(response.status, 404) << target;
    EXPECT_FALSE(body(response).contains("secreto")) << target;
  }
}

TEST_F(SiteFolderTest, OtherMethodsAreNotAllowed) {
  const SiteFolder folder = site();
  const Response put = get(folder, "/page.js", "PUT");
  EXPECT_EQ(put.status, 405);
  EXPECT_EQ(header(put, "Allow"), "GET, HEAD");
  // The path is judged before the method: a missing file is 404 even for a method that would get
  // 405 on a real one.
  EXPECT_EQ(get(folder, "/sin-programa", "POST").status, 404);
}

TEST(SiteFolder, AFolderWithoutAnIndexIsNoSite) {
  QTemporaryDir dir;
  // The folder exists but is empty; the next one does not exist at all. Both can be constructed,
  // and valid() tells the caller.
  EXPECT_FALSE(SiteFolder(dir.path()).valid());
  EXPECT_FALSE(SiteFolder(dir.filePath(QStringLiteral("nada"))).valid());
}

}  // namespace
