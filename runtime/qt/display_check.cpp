#include "forms/qt/display_check.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

namespace {

// A message Qt gave while the platform opened, kept to be passed on once it has.
struct Saved {
  QtMsgType type;
  std::string file;
  int line;
  std::string function;
  std::string category;
  QString text;
};

// Qt's handler is a plain function: what it needs lives here, for the one check at a time.
struct Watch {
  std::mutex mutex;
  QtMessageHandler previous = nullptr;
  std::string program;
  bool verbose = false;
  std::vector<Saved> saved;
  // The real stderr while the platform opens; meanwhile fd 2 writes to a memory file, since
  // the display libraries print there themselves (libwayland: "error: XDG_RUNTIME_DIR ...").
  int stderr_fd = -1;
  int captured_fd = -1;
};

Watch& watch() {
  static Watch w;
  return w;
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

constexpr std::string_view kNoDisplay =
    "no hay pantalla gráfica: defina DISPLAY (X11) o WAYLAND_DISPLAY (Wayland), o abra el "
    "programa desde un escritorio";

// Puts the real stderr back; what went to the memory file meanwhile is copied out if asked.
void restore_stderr(Watch& w, bool copy) {
  if (w.stderr_fd < 0) return;
  std::fflush(stderr);
  ::dup2(w.stderr_fd, STDERR_FILENO);
  if (copy && ::lseek(w.captured_fd, 0, SEEK_SET) == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(w.captured_fd, buffer, sizeof buffer)) > 0;) {
      if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(n)) != n) break;
    }
  }
  ::close(w.stderr_fd);
  ::close(w.captured_fd);
  w.stderr_fd = w.captured_fd = -1;
}

void capture_stderr(Watch& w) {
  const int captured = ::memfd_create("stderr", MFD_CLOEXEC);
  if (captured < 0) return;
  std::fflush(stderr);
  const int real = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || ::dup2(captured, STDERR_FILENO) < 0) {
    if (real >= 0) ::close(real);
    ::close(captured);
    return;
  }
  w.stderr_fd = real;
  w.captured_fd = captured;
}

// What a window needs of the process beyond what a desktop always gives: descriptors for the
// display's connection, the event loops' wake-ups, the session bus, an input method and the
// fonts; address space for Qt's threads and their stacks. Short of either, Qt and the libraries
// under it fail without saying why, crash or hang; measured, a window needs about 12
// descriptors and 150 MB, and these leave it room.
constexpr rlim_t kMinFreeDescriptors = 32;
constexpr rlim_t kMinAddressSpaceMb = 256;

// `free`: how many were left, where known.
std::string descriptors_short(std::optional<rlim_t> free, rlim_t limit) {
  return "el proceso se ha quedado sin descriptores de archivo para abrir la ventana (" +
         (free ? std::to_string(*free) + " libres, " : std::string()) + "límite " +
         std::to_string(limit) + "; hacen falta al menos " + std::to_string(kMinFreeDescriptors) +
         " libres): suba el límite con ulimit -n";
}

// Why the process cannot open a window whatever the display, if it is short of something.
std::optional<std::string> short_of_resources() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY &&
      files.rlim_cur < 4096) {
    rlim_t used = 0;
    for (rlim_t fd = 0; fd < files.rlim_cur; ++fd) {
      if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++used;
    }
    if (files.rlim_cur - used < kMinFreeDescriptors)
      return descriptors_short(files.rlim_cur - used, files.rlim_cur);
  }
  rlimit memory{};
  if (::getrlimit(RLIMIT_AS, &memory) == 0 && memory.rlim_cur != RLIM_INFINITY &&
      memory.rlim_cur / (1024 * 1024) < kMinAddressSpaceMb) {
    return "no hay memoria suficiente para abrir la ventana: el límite de memoria virtual del "
           "proceso es de " +
           std::to_string(memory.rlim_cur / (1024 * 1024)) + " MB y hacen falta al menos " +
           std::to_string(kMinAddressSpaceMb) + " MB (suba el límite con ulimit -v)";
  }
  return std::nullopt;
}

[[noreturn]] void fail(const std::string& program, std::string_view reason) {
  std::fprintf(stderr, "%s: %.*s\n", program.c_str(), static_cast<int>(reason.size()),
               reason.data());
  std::fflush(stderr);
  // Threads may be running (fontconfig's start) and Qt is half built: end here, unwinding nothing.
  std::_Exit(1);
}

// Why no platform opened, read off Qt's own warnings about each one it tried.
std::string reason(const std::vector<Saved>& saved) {
  static const QRegularExpression missing(
      QStringLiteral("Could not find the Qt platform plugin \"([^\"]*)\""));
  static const QRegularExpression refused(QStringLiteral(
      "Could not load the Qt platform plugin \"([^\"]*)\".*even though it was found"));
  QStringList absent;
  bool connect_failed = false;
  for (const auto& s : saved) {
    // Qt names a plugin it could not open as missing.
    if (s.text.contains(QStringLiteral("Too many open files"))) {
      rlimit files{};
      ::getrlimit(RLIMIT_NOFILE, &files);
      return descriptors_short(std::nullopt, files.rlim_cur);
    }
    if (const auto m = missing.match(s.text); m.hasMatch()) absent << m.captured(1);
    if (refused.match(s.text).hasMatch()) connect_failed = true;
  }
  const std::string display = env("DISPLAY");
  const std::string wayland = env("WAYLAND_DISPLAY");
  if (connect_failed || absent.isEmpty()) {
    if (display.empty() && wayland.empty()) return std::string(kNoDisplay);
    std::string named;
    if (!display.empty()) named = "DISPLAY=" + display;
    if (!wayland.empty()) named += (named.empty() ? "" : ", ") + ("WAYLAND_DISPLAY=" + wayland);
    return "no se puede abrir la pantalla gráfica (" + named +
           "): compruebe que el servidor gráfico está en marcha y le deja conectarse, o abra el "
           "programa desde un escritorio (QT_DEBUG_PLUGINS=1 da los detalles de Qt)";
  }
  if (absent.contains(QStringLiteral("wayland"))) {
    return "falta el soporte de Wayland de Qt: instale el paquete qt6-wayland, o use X11 con "
           "QT_QPA_PLATFORM=xcb";
  }
  return "Qt no tiene la plataforma «" + absent.first().toStdString() +
         "» que se le pide (QT_QPA_PLATFORM o -platform): use xcb o wayland";
}

void pass_on(QtMessageHandler to, QtMsgType type, const QMessageLogContext& context,
             const QString& text) {
  if (to != nullptr) {
    to(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  Watch& w = watch();
  const std::scoped_lock lock(w.mutex);
  if (w.verbose) pass_on(w.previous, type, context, text);
  // The only fatal message while the application is constructed: no platform could open.
  if (type == QtFatalMsg) {
    restore_stderr(w, w.verbose);
    fail(w.program, reason(w.saved));
  }
  w.saved.push_back({type, context.file ? context.file : "", context.line,
                     context.function ? context.function : "",
                     context.category ? context.category : "", text});
}

// The platforms asked for, as Qt reads them: -platform NAME, else QT_QPA_PLATFORM.
std::string requested_platforms(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "-platform" || arg == "--platform") return argv[i + 1];
  }
  return env("QT_QPA_PLATFORM");
}

// Whether each platform asked for needs a display server (none asked: Qt's default does).
bool needs_display(const std::string& platforms) {
  std::string_view rest(platforms);
  while (!rest.empty()) {
    const auto end = rest.find(';');
    const auto entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto name = entry.substr(0, entry.find(':'));
    if (!name.starts_with("xcb") && !name.starts_with("wayland")) return false;
  }
  return true;
}

}  // namespace

DisplayCheck::DisplayCheck(int argc, char** argv) {
  Watch& w = watch();
  const std::scoped_lock lock(w.mutex);
  w.program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "ejercicios";
  w.verbose = !env("QT_DEBUG_PLUGINS").empty() && env("QT_DEBUG_PLUGINS") != "0";
  w.saved.clear();
  if (const auto why = short_of_resources()) fail(w.program, *why);
  // Nothing to connect to: say so before Qt loads anything (with its diagnostics asked for,
  // let Qt try and tell).
  if (!w.verbose && env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty() &&
      needs_display(requested_platforms(argc, argv))) {
    fail(w.program, kNoDisplay);
  }
  if (!w.verbose) capture_stderr(w);
  w.previous = qInstallMessageHandler(on_message);
  watching_ = true;
}

DisplayCheck::~DisplayCheck() {
  opened();
}

void DisplayCheck::opened() {
  if (!watching_) return;
  watching_ = false;
  std::vector<Saved> saved;
  QtMessageHandler previous = nullptr;
  bool verbose = false;
  {
    Watch& w = watch();
    const std::scoped_lock lock(w.mutex);
    qInstallMessageHandler(w.previous);
    restore_stderr(w, true);
    previous = w.previous;
    verbose = w.verbose;
    saved.swap(w.saved);
  }
  if (verbose) return;  // passed on as they came
  for (const auto& s : saved) {
    const QMessageLogContext context(s.file.c_str(), s.line, s.function.c_str(),
                                     s.category.c_str());
    pass_on(previous, s.type, context, s.text);
  }
}

}  // namespace forms
