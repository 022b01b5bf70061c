#pragma once

#include <QByteArray>
#include <QString>

#include "http.hpp"

namespace forms::web {

// The site's folder as the server serves it: a request's path names a file in it, and nothing
// outside it is ever reached, by `..`, an encoded one, a hidden name or a link that leads out;
// the one exception is a face under fonts/ that is a link to a file of the system's fonts, as
// the package makes them. A folder's path serves its index.html; without its final slash it is
// sent there (301).
class SiteFolder {
 public:
  // `fonts`: where the links under fonts/ may lead.
  explicit SiteFolder(const QString& root,
                      const QString& fonts = QStringLiteral("/usr/share/fonts"));
  // Whether it is a site: a folder with an index.html.
  bool valid() const;
  const QString& root() const { return root_; }
  // The answer to a GET or HEAD (or 405 for another method on a file that is there).
  Response answer(const Request& request) const;

 private:
  QString root_;   // canonical, no trailing slash
  QString fonts_;  // canonical
};

// The headers every answer of the server carries, and the cache rule of a file by its name: one
// whose name carries its content's hash (NAME.HEX.EXT, 8 hex digits or more) keeps a year; any
// other is revalidated on every use.
void add_site_headers(Response& response, const QString& file_name);

}  // namespace forms::web
