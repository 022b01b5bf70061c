// ejercicios: alone, the window that lists the programs; `ejercicios NAME` opens that program.
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <forms/qt/display_check.hpp>
#include <forms/qt/icon.hpp>
#include <forms/qt/unmanaged_focus.hpp>
#include <forms/qt/window_gone.hpp>
#include <forms/version.hpp>
#include <programs/list.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "launcher_window.hpp"

namespace {

void print_list(std::FILE* to) {
  for (const auto& program : programs::list()) {
    std::fprintf(to, "%-7.*s %.*s\n", static_cast<int>(program.name.size()), program.name.data(),
                 static_cast<int>(program.summary.size()), program.summary.data());
  }
}

void print_help() {
  std::fputs(
      "Uso: ejercicios [NOMBRE | --list | --help | --version]\n"
      "Sin argumentos abre la ventana que lista los ejercicios; con el NOMBRE de uno, abre ese.\n"
      "\n"
      "  --list     lista los ejercicios, cada uno con lo que hace\n"
      "  --help     muestra esta ayuda\n"
      "  --version  muestra la versión\n"
      "\n"
      "Los ejercicios:\n",
      stdout);
  print_list(stdout);
}

// What was asked for has been written: a write that failed (a full disk, a closed pipe) is an
// error, as for any GNU program.
int written() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "ejercicios: error al escribir: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// Where the programs are: installed, in the libexec directory beside this command's bin;
// in the build tree, beside this command.
std::filesystem::path program_dir() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto here = error ? std::filesystem::current_path() : self.parent_path();
  const auto installed = here / FORMS_PROGRAM_DIR_FROM_BIN;
  return std::filesystem::is_directory(installed, error) ? installed.lexically_normal() : here;
}

// Replaces this process with the program, which opens its own window.
int open_program(std::string_view name, int argc, char** argv) {
  const std::string path = (program_dir() / name).string();
  std::vector<char*> args{const_cast<char*>(path.c_str())};
  for (int i = 2; i < argc; ++i)
    args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(path.c_str(), args.data());
  std::fprintf(stderr, "ejercicios: no se pudo abrir %s: %s\n", path.c_str(), std::strerror(errno));
  return 1;
}

int open_launcher(int argc, char** argv) {
  forms::DisplayCheck check(argc, argv);
  QApplication app(argc, argv);
  check.opened();
  // The window's own title, with no program name appended by the desktop.
  QApplication::setApplicationDisplayName(QStringLiteral("Ejercicios"));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ejercicios.ejercicios"));
  QApplication::setWindowIcon(forms::qt::own_icon());
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  QTranslator spanish;
  if (spanish.load(QStringLiteral("qtbase_es"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&spanish);
  }
  launcher::LauncherWindow window(QString::fromStdString(program_dir().string()));
  const forms::qt::UnmanagedFocus focus;
  window.show();
  const forms::qt::WindowGone gone(window);
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return open_launcher(argc, argv);
  const std::string_view arg(argv[1]);
  if (arg == "--list") {
    print_list(stdout);
    return written();
  }
  if (arg == "--help" || arg == "-h") {
    print_help();
    return written();
  }
  if (arg == "--version") {
    std::printf("ejercicios %s\n%s", forms::version, forms::version_notice);
    return written();
  }
  if (programs::find_listed(arg) != nullptr) return open_program(arg, argc, argv);
  if (arg.starts_with('-')) {
    std::fprintf(stderr, "ejercicios: no existe la opción «%s». Los ejercicios son:\n", argv[1]);
  } else {
    std::fprintf(stderr, "ejercicios: no existe el ejercicio «%s». Los ejercicios son:\n", argv[1]);
  }
  print_list(stderr);
  std::fputs("(ejercicios --help explica el uso)\n", stderr);
  return 2;
}
