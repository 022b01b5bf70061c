/*
 * Joins the site folder to the front door, whose callback uses site_: that member must stay
 * declared before door_.
 */
#include "server.hpp"

#include <QTimer>
#include <cstdio>
#include <utility>

namespace forms::web {

Server::Server(Options options)
    : options_(std::move(options)),
      site_(options_.site),
      door_({.per_address = options_.max_per_address},
            [this](const Request& request) { return site_.answer(request); }) {}

quint16 Server::listen() {
  const quint16 port = door_.listen(options_.address, options_.port);
  if (port != 0) options_.port = port;
  return port;
}

void Server::log(const QString& line) const {
  std::fprintf(stderr, "ejercicios-web: %s\n", line.toUtf8().constData());
  std::fflush(stderr);
}

void Server::shut_down(const std::function<void()>& done) {
  door_.close();
  // Queued, not called here: main() enters its second exec() after this returns, and an earlier
  // quit() would be lost.
  QTimer::singleShot(0, this, done);
}

}  // namespace forms::web
