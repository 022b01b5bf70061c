#include <QApplication>
#include <QFileInfo>

#include "forms/run.hpp"
#include "qt_host.hpp"

namespace forms {

int run_program(int argc, char** argv, FormTable table, const Binder& bind) {
  QApplication app(argc, argv);
  // A steady caret: a blinking one wakes the process twice a second while the window idles.
  QApplication::setCursorFlashTime(0);
  const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).baseName();
  QApplication::setApplicationDisplayName(name);
  // Ties the window to its menu entry and icon on desktops that ask.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ejercicios.") + name);
  qt::Window window(std::move(table), bind);
  window.show();
  return QApplication::exec();
}

}  // namespace forms
