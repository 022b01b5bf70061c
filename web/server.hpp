#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

#include "front_door.hpp"
#include "site_folder.hpp"

namespace forms::web {

struct Options {
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8080;
  // Connections at once from one address, against floods: a classroom behind a school's NAT,
  // each browser with its few connections to a page, fits.
  int max_per_address = 640;
  // The site's folder (empty: the one beside the server, or the installed one).
  QString site;
};

// The site's files to every browser that asks, through the front door: no state of any page,
// so any number of these (or of any static server) serve a school alike.
class Server final : public QObject {
  Q_OBJECT

 public:
  explicit Server(Options options);
  // Returns the port, 0 when it cannot listen.
  quint16 listen();
  const Options& options() const { return options_; }
  void log(const QString& line) const;
  // Stops taking connections and closes the open ones; calls done once that is through.
  void shut_down(const std::function<void()>& done);

 private:
  Options options_;
  SiteFolder site_;
  FrontDoor door_;
};

}  // namespace forms::web
