#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <forms/display_check.hpp>

#include "launcher_window.hpp"

int main(int argc, char** argv) {
  forms::DisplayCheck check(argc, argv);
  QApplication app(argc, argv);
  check.opened();
  // The window's own title, with no program name appended by the desktop.
  QApplication::setApplicationDisplayName(QStringLiteral("Ejercicios"));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ejercicios.Ejercicios"));
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  QTranslator spanish;
  if (spanish.load(QStringLiteral("qtbase_es"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&spanish);
  }
  // The programs are installed, and built, beside the launcher.
  launcher::LauncherWindow window(QCoreApplication::applicationDirPath());
  window.show();
  return QApplication::exec();
}
