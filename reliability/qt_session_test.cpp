// On the Qt host, offscreen: a scripted session of every program, run under LeakSanitizer in
// the sanitizer build, and a 1 MB paste that must not hold the window up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <memory>

#include "cinco.hpp"
#include "cuatro.hpp"
#include "dos.hpp"
#include "forms/program.hpp"
#include "ocho.hpp"
#include "qt_host.hpp"
#include "seis.hpp"
#include "siete.hpp"
#include "tres.hpp"
#include "uno.hpp"

namespace {

using namespace forms;

// A program in a real window, as run_program makes it, but owned by the test.
// Closes every box as soon as it is open, as a user pressing OK would.
class BoxCloser {
 public:
  BoxCloser() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++closed_;
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start();
  }
  int closed() const { return closed_; }

 private:
  QTimer timer_;
  int closed_ = 0;
};

struct Script {
  const char* name;
  std::function<FormTable()> table;
  Binder bind;
  std::vector<const char*> boxes;
  std::vector<const char*> buttons;
  int wait_ms;  // for the programs with a timer: long enough for a few ticks
};

void PrintTo(const Script& s, std::ostream* os) {
  *os << s.name;
}

template <Program P>
Script script(const char* name, std::vector<const char*> boxes, std::vector<const char*> buttons,
              int wait_ms = 0) {
  return {name,   [] { return P::form_table(); }, binder<P>(), std::move(boxes), std::move(buttons),
          wait_ms};
}

class QtSession : public ::testing::TestWithParam<Script> {};

// Typed keys, a paste, presses of every button and the boxes closed: the window takes it all
// and, in the sanitizer build, leaves no leak or invalid access behind.
TEST_P(QtSession, RunsAScriptedSessionCleanly) {
  const Script& s = GetParam();
  BoxCloser closer;
  {
    qt::Window window(s.table(), s.bind);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    for (const char* text : {"2", "12abc"}) {
      for (const char* box : s.boxes) {
        QWidget* w = window.widget(box);
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClicks(w, QString::fromLatin1(text));
        QGuiApplication::clipboard()->setText(QStringLiteral("3"));
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
      }
      for (const char* button : s.buttons) {
        if (auto* b = qobject_cast<QPushButton*>(window.widget(button)); b && b->isVisible()) {
          QTest::mouseClick(b, Qt::LeftButton);
        }
      }
      QTest::qWait(50 + s.wait_ms);
    }
    EXPECT_TRUE(window.widget(s.boxes.front())->window()->isVisible());
  }
  QTest::qWait(50);
  std::cout << s.name << ": " << closer.closed() << " boxes closed\n";
}

// A 1 MB paste into a box: the host takes it, and the window answers again within a moment.
TEST_P(QtSession, TakesA1MBPasteWithoutFreezing) {
  const Script& s = GetParam();
  BoxCloser closer;
  qt::Window window(s.table(), s.bind);
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.window()));
  const QString big(1 << 20, QLatin1Char('7'));
  for (const char* box : s.boxes) {
    QWidget* w = window.widget(box);
    QTest::mouseClick(w, Qt::LeftButton);
    QGuiApplication::clipboard()->setText(big);
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    w->window()->repaint();
    QApplication::processEvents();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::cout << s.name << " " << box << ": 1 MB paste answered in " << ms << " ms\n";
    EXPECT_LT(ms, 3000) << box;
    // The window still answers: a key after the paste reaches the box.
    QTest::keyClick(w, Qt::Key_End);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, QtSession,
    ::testing::Values(script<uno::Programa>("uno", {"txtNumero"}, {"cmdGuardar"}),
                      script<dos::Programa>("dos", {"txtNumero"}, {"cmdGenerar", "cmdRegenerar"}),
                      script<tres::Programa>("tres", {"txtNumero", "txtMostrar"}, {"cmdGenerar"}),
                      script<cuatro::Programa>("cuatro", {"txtValor", "txtTexto"}, {"cmdOtro"}),
                      script<cinco::Programa>("cinco", {"txtTexto"}, {"Command1"}),
                      script<seis::Programa>("seis", {"txtNumero"}, {"cmdMostrar"}, 2300),
                      script<siete::Programa>("siete", {"txtUno", "txtDos", "txtTres"},
                                              {"Command1"}, 1300),
                      script<ocho::Programa>("ocho", {"txtNumero"}, {"Command1"})),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  // No display is needed, not even to list the tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
