#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <system_error>
#include <thread>

#include "forms/ending/end_on_signal.hpp"
#include "forms/qt/caret.hpp"
#include "forms/qt/display_check.hpp"
#include "forms/qt/icon.hpp"
#include "forms/qt/run.hpp"
#include "forms/qt/unmanaged_focus.hpp"
#include "forms/qt/window.hpp"
#include "forms/qt/window_gone.hpp"

namespace forms {

int run_program(int argc, char** argv, FormTable table, const Binder& bind) {
  ending::EndOnSignal end;  // first: before any thread starts
  DisplayCheck check(argc, argv);
  // Reading fontconfig's configuration and caches is the largest single cost of a start: do it
  // while Qt connects to the display, and Qt finds it done when the window asks for a face.
  std::jthread fonts;
  try {
    fonts = std::jthread([] { FcInit(); });
  } catch (const std::system_error&) {
    FcInit();  // no thread to be had: here, then
  }
  QApplication app(argc, argv);
  check.opened();
  end.watch();
  // A blinking caret wakes the process twice a second: it blinks while the user works only.
  const qt::CaretBlink caret;
  const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).baseName();
  // The name message boxes take as their title. Not the display name: Qt would append that to
  // the window's title, which is the form's caption and nothing else.
  QApplication::setApplicationName(name);
  // Ties the window to its menu entry and icon on desktops that ask.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ejercicios.") + name);
  QApplication::setWindowIcon(qt::own_icon());
  if (fonts.joinable()) fonts.join();
  qt::Window window(std::move(table), bind);
  const qt::UnmanagedFocus focus;
  window.show();
  const qt::WindowGone gone(*window.window());
  return QApplication::exec();
}

}  // namespace forms
