/*
 * Maps a request's path to a file under one canonical folder and builds the answer for it. The
 * name is checked first, then what the disk holds, then where links lead, then the method; only
 * after that is the file opened. Refusals and redirects are built by plain() and files by
 * add_site_headers(), which plain() calls too, so each answer carries the same protective headers.
 * A file's body is not read here: the response takes the open file and its size. The two folders
 * are resolved once, in the constructor, and answer() changes nothing in the object.
 */
#include "site_folder.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <memory>
#include <utility>

namespace forms::web {

namespace {

constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "font-src 'self'; img-src 'self'; connect-src 'self'; worker-src 'self'; "
    "manifest-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

struct Type {
  const char* extension;
  const char* type;
};
// Extensions must be in lower case here, since type_of() lowers the name's own before comparing.
constexpr Type kTypes[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"wasm", "application/wasm"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"woff2", "font/woff2"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"ico", "image/x-icon"},
    {"txt", "text/plain; charset=utf-8"},
};

// suffix() is what follows the last dot, so `forms.0123abcd.js` is looked up as `js`. A name with
// no extension, or an empty one, falls through to the generic type.
QByteArray type_of(const QString& name) {
  const QString extension = QFileInfo(name).suffix().toLower();
  for (const Type& type : kTypes) {
    if (extension == QLatin1String(type.extension)) return type.type;
  }
  return "application/octet-stream";
}

Response plain(int status, const char* text) {
  Response response;
  response.status = status;
  response.body = text;
  add_site_headers(response, QString());
  // Set after add_site_headers(), which would otherwise overwrite it with the generic type an
  // empty name gets.
  response.type = "text/plain; charset=utf-8";
  return response;
}

Response not_found() {
  return plain(404, "No existe esa página.\n");
}

// HTTP's date (RFC 9110 5.6.7), in English whatever the locale.
QByteArray http_date(const QDateTime& time) {
  // The time is turned to UTC before it is written, because the quoted GMT is literal text and
  // converts nothing.
  return QLocale::c()
      .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
      .toLatin1();
}

// Both paths must be canonical, as this compares text only. The added slash keeps `/srv/site2`
// from passing as part of `/srv/site`. An empty folder would match any absolute path, so callers
// rule that out themselves.
bool is_within(const QString& path, const QString& folder) {
  return path.startsWith(folder + QLatin1Char('/'));
}

}  // namespace

void add_site_headers(Response& response, const QString& file_name) {
  // Compiled once and anchored at the end: `forms.0123abcd.js` matches, `forms.abc.js` does not,
  // nor does a hash in capitals.
  static const QRegularExpression hashed(QStringLiteral("\\.[0-9a-f]{8,}\\.[A-Za-z0-9]+$"));
  response.headers.emplace_back("Content-Security-Policy", kPolicy);
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
  response.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  response.headers.emplace_back("Cache-Control", hashed.match(file_name).hasMatch()
                                                     ? "public, max-age=31536000, immutable"
                                                     : "no-cache");
  response.type = type_of(file_name);
}

// canonicalFilePath() gives an empty string for a path that does not exist, so a missing folder
// shows as an empty member, which valid() and answer() test for.
SiteFolder::SiteFolder(const QString& root, const QString& fonts)
    : root_(QFileInfo(root).canonicalFilePath()), fonts_(QFileInfo(fonts).canonicalFilePath()) {}

bool SiteFolder::valid() const {
  return !root_.isEmpty() && QFileInfo(root_ + QStringLiteral("/index.html")).isFile();
}

Response SiteFolder::answer(const Request& request) const {
  // Names are decoded once; a segment that is empty, `.`, `..` or hidden (.git, a dot file an
  // editor left) is never looked up, nor is a name with a NUL or a backslash.
  const QByteArray decoded = QByteArray::fromPercentEncoding(request.path);
  if (!decoded.startsWith('/') || decoded.contains('\0') || decoded.contains('\\'))
    return not_found();
  // `/` leaves one empty segment, which is dropped, and the path stays the root itself. `/ocho/`
  // leaves `ocho` with folder_asked set, while `//` still holds an empty segment and is refused
  // below.
  QList<QByteArray> segments = decoded.mid(1).split('/');
  const bool folder_asked = segments.back().isEmpty();
  if (folder_asked) segments.removeLast();
  for (const QByteArray& segment : segments) {
    if (segment.isEmpty() || segment.startsWith('.')) return not_found();
  }
  QString path = root_;
  for (const QByteArray& segment : segments)
    path += QLatin1Char('/') + QString::fromUtf8(segment);
  QFileInfo info(path);
  if (info.isDir()) {
    if (!folder_asked) {
      Response response = plain(301, "");
      // Built from the path as it came, still percent-encoded, so no decoded byte enters the
      // header. The query is kept: `/ocho?a=1` goes to `/ocho/?a=1`.
      QByteArray location = request.path + '/';
      if (!request.query.isEmpty()) location += '?' + request.query;
      response.headers.emplace_back("Location", location);
      return response;
    }
    info.setFile(path + QStringLiteral("/index.html"));
  } else if (folder_asked) {
    return not_found();
  }
  // With an empty root the path would start at the file system's own root and is_within() would
  // accept it, hence the second test.
  if (!info.isFile() || root_.isEmpty()) return not_found();
  // Wherever links lead, the file itself must be in the site; a face may be in the system's
  // fonts, where the package's links lead.
  const QString real = info.canonicalFilePath();
  const bool font_link = !segments.isEmpty() && segments.front() == "fonts" && !fonts_.isEmpty() &&
                         is_within(real, fonts_);
  if (!is_within(real, root_) && !font_link) return not_found();
  if (request.method != "GET" && request.method != "HEAD") {
    Response response = plain(405, "Método no admitido.\n");
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }
  // Opens the resolved path that was just checked, not the one with links in it.
  auto file = std::make_shared<QFile>(real);
  if (!file->open(QIODevice::ReadOnly)) {
    // There, but no descriptor left to open it: the server is full, not the file missing.
    if (errno == EMFILE || errno == ENFILE)
      return plain(503, "El servidor está lleno. Inténtelo más tarde.\n");
    return not_found();
  }
  Response response;
  add_site_headers(response, info.fileName());
  // The same file, and the same tag, while its size and time stay: a page revalidated comes
  // back as 304, no body.
  const QDateTime modified = info.lastModified().toUTC();
  // Size and milliseconds in hexadecimal: 255 bytes modified 1000 ms after the epoch give
  // `"ff-3e8"`. There is no comma in a tag, so splitting the request's list at commas cannot cut
  // one.
  const QByteArray tag = '"' + QByteArray::number(info.size(), 16) + '-' +
                         QByteArray::number(modified.toMSecsSinceEpoch(), 16) + '"';
  response.headers.emplace_back("ETag", tag);
  response.headers.emplace_back("Last-Modified", http_date(modified));
  const QByteArray match = request.header("if-none-match");
  if (!match.isNull()) {
    for (const QByteArray& candidate : match.split(',')) {
      const QByteArray trimmed = candidate.trimmed();
      // The weak form counts as equal, as If-None-Match compares weakly, and `*` stands for
      // whatever version is there.
      if (trimmed == tag || trimmed == "W/" + tag || trimmed == "*") {
        response.status = 304;
        // Without a body there is no type to state; the headers added so far stay, and the opened
        // file closes as its last owner goes.
        response.type.clear();
        return response;
      }
    }
  }
  response.file_size = info.size();
  response.file = std::move(file);
  return response;
}

}  // namespace forms::web
