#include <sys/resource.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <forms/version.hpp>
#include <string>

#include <forms/ending/end_on_signal.hpp>

#include "options.hpp"
#include "server.hpp"
#include "site_folder.hpp"

namespace {

// Each connection holds a socket and, while it is sent one, a file: a school needs more than the
// usual 1024.
void raise_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

void say(const QString& message) {
  std::fprintf(stderr, "ejercicios-web: %s\n", message.toUtf8().constData());
}

// Writes what was asked for on stdout; a write that fails (a full disk, a closed pipe) is an
// error, as for any GNU program.
int print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "ejercicios-web: error al escribir: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  forms::ending::EndOnSignal ending;  // first: before any thread starts
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("ejercicios-web"));

  const forms::web::CommandLine line =
      forms::web::parse_command_line(QCoreApplication::arguments().mid(1));
  if (!line.error.isEmpty()) {
    say(line.error);
    std::fputs("(ejercicios-web --help explica el uso)\n", stderr);
    return 2;
  }
  if (line.request == forms::web::CommandLine::Request::Help) return print(forms::web::help_text());
  if (line.request == forms::web::CommandLine::Request::Version) {
    return print(std::string("ejercicios-web (ejercicios) ") + forms::version + "\n" +
                 forms::version_notice);
  }
  raise_file_limit();

  forms::web::Options options = line.options;
  if (options.site.isEmpty()) {
    // Beside the server in a build tree, under share once installed.
    const QString here = QCoreApplication::applicationDirPath();
    options.site = here + QStringLiteral("/" FORMS_WEB_SITE_BUILD);
    if (!forms::web::SiteFolder(options.site).valid())
      options.site = here + QStringLiteral("/" FORMS_WEB_SITE_INSTALLED);
  }
  if (!forms::web::SiteFolder(options.site).valid()) {
    say(QStringLiteral("no hay un sitio (un index.html) en ") + options.site);
    return 1;
  }
  forms::web::Server server(options);
  const quint16 port = server.listen();
  if (port == 0) {
    say(QStringLiteral("no se puede escuchar en %1:%2")
            .arg(options.address.toString())
            .arg(options.port));
    return 1;
  }
  const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                           ? QStringLiteral("[%1]").arg(options.address.toString())
                           : options.address.toString();
  std::printf("Ejercicios en http://%s:%u/\n", host.toUtf8().constData(), port);
  std::fflush(stdout);
  ending.watch();
  QCoreApplication::exec();
  // SIGTERM (systemd stopping the unit), SIGINT or SIGHUP: the connections are closed and the
  // server exits.
  server.log(QStringLiteral("el servidor se detiene"));
  server.shut_down([] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  return 0;
}
