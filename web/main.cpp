#include <sys/resource.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <vector>

#include <programs/programs.hpp>

#include "server.hpp"

namespace {

// Each session holds a socket and three pipes: a classroom needs more than the usual 1024.
void raise_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int fail(const QString& message) {
  std::fprintf(stderr, "ejercicios-web: %s\n", message.toUtf8().constData());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("ejercicios-web"));
  raise_file_limit();

  forms::web::Options options;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Sirve los ocho ejercicios a los navegadores de la red."));
  parser.addHelpOption();
  const QCommandLineOption listen(
      QStringLiteral("listen"), QStringLiteral("Dirección y puerto (por omisión 127.0.0.1:8080)."),
      QStringLiteral("DIRECCIÓN:PUERTO"));
  const QCommandLineOption allow(QStringLiteral("allow-origin"),
                                 QStringLiteral("Otro origen admitido para las páginas, como "
                                                "https://aula.example.org (repetible)."),
                                 QStringLiteral("ORIGEN"));
  const QCommandLineOption max_sessions(QStringLiteral("max-sessions"),
                                        QStringLiteral("Sesiones abiertas a la vez (200)."),
                                        QStringLiteral("N"));
  const QCommandLineOption max_per_client(QStringLiteral("max-per-client"),
                                          QStringLiteral("Sesiones a la vez desde una misma "
                                                         "dirección (80)."),
                                          QStringLiteral("N"));
  const QCommandLineOption idle(QStringLiteral("idle-timeout"),
                                QStringLiteral("Segundos sin actividad de la página tras los que "
                                               "se cierra su sesión (1800)."),
                                QStringLiteral("SEGUNDOS"));
  const QCommandLineOption max_message(
      QStringLiteral("max-message"), QStringLiteral("Bytes de un mensaje de la página (8388608)."),
      QStringLiteral("BYTES"));
  const QCommandLineOption spare(QStringLiteral("spare"),
                                 QStringLiteral("Sesiones preparadas de antemano (12)."),
                                 QStringLiteral("N"));
  const QCommandLineOption session(QStringLiteral("session"),
                                   QStringLiteral("El programa de las sesiones."),
                                   QStringLiteral("RUTA"));
  parser.addOptions(
      {listen, allow, max_sessions, max_per_client, idle, max_message, spare, session});
  parser.process(app);

  if (parser.isSet(listen)) {
    const QString value = parser.value(listen);
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = colon > 0;
    const uint port = ok ? value.mid(colon + 1).toUInt(&ok) : 0;
    QString host = value.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
      host = host.mid(1, host.size() - 2);
    if (!ok || port > 65535 || !options.address.setAddress(host)) {
      return fail(QStringLiteral("--listen quiere DIRECCIÓN:PUERTO, como 0.0.0.0:8080"));
    }
    options.port = static_cast<quint16>(port);
  }
  options.allow_origins = parser.values(allow);
  const auto number = [&parser](const QCommandLineOption& option, auto& into, qint64 least) {
    if (!parser.isSet(option)) return true;
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    if (!ok || value < least) return false;
    into = static_cast<std::remove_reference_t<decltype(into)>>(value);
    return true;
  };
  if (!number(max_sessions, options.max_sessions, 1) ||
      !number(max_per_client, options.max_per_client, 1) ||
      !number(idle, options.idle_seconds, 1) || !number(max_message, options.max_message, 1024) ||
      !number(spare, options.spare, 0)) {
    return fail(QStringLiteral("un número no válido en las opciones; vea --help"));
  }
  if (parser.isSet(session)) {
    options.session_program = parser.value(session);
  } else {
    // Beside the server in a build tree, under libexec once installed.
    const QString here = QCoreApplication::applicationDirPath();
    options.session_program = here + QStringLiteral("/ejercicios-web-session");
    if (!QFileInfo(options.session_program).isExecutable())
      options.session_program = here + QStringLiteral("/" FORMS_WEB_SESSION_RELATIVE);
  }
  if (!QFileInfo(options.session_program).isExecutable()) {
    return fail(QStringLiteral("no se encuentra el programa de las sesiones: ") +
                options.session_program);
  }

  std::vector<forms::web::Page> pages;
  for (const programs::Program& program : programs::all()) {
    pages.push_back(
        {program.name,
         QString::fromUtf8(program.summary.data(), static_cast<qsizetype>(program.summary.size())),
         QString::fromStdU16String(program.table().caption)});
  }
  forms::web::Server server(options, pages);
  const quint16 port = server.listen();
  if (port == 0) {
    return fail(QStringLiteral("no se puede escuchar en %1:%2")
                    .arg(options.address.toString())
                    .arg(options.port));
  }
  const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                           ? QStringLiteral("[%1]").arg(options.address.toString())
                           : options.address.toString();
  std::printf("Ejercicios en http://%s:%u/\n", host.toUtf8().constData(), port);
  std::fflush(stdout);
  return QCoreApplication::exec();
}
