#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "forms/form.hpp"
#include "qt_host.hpp"

using namespace forms;

namespace {

FormTable probe_table() {
  using enum Kind;
  FormTable t{.caption = u"Prueba", .width = 6000, .height = 4500};
  t.rows = {
      {"fraMarco", Frame, "Form1", u"", {150, 150, 5700, 4200}, {}, {}},
      {"lblTitulo",
       Label,
       "fraMarco",
       u"TITULO",
       {150, 150, 1500, 300},
       sans(12, kBold),
       {.auto_size = true}},
      {"txtUno", TextBox, "fraMarco", u"", {1800, 150, 1500, 450}, sans(12), {.max_length = 3}},
      {"txtDos",
       TextBox,
       "fraMarco",
       u"",
       {150, 750, 3000, 900},
       sans(12),
       {.multi_line = true, .max_length = 5}},
      {"txtTres", TextBox, "fraMarco", u"", {3300, 750, 2250, 900}, sans(12), {.multi_line = true}},
      {"cmdA", CommandButton, "fraMarco", u"ACEPTAR", {150, 1800, 1500, 450}, sans(12), {}},
      {"cmdB", CommandButton, "fraMarco", u"B", {1800, 1800, 1500, 450}, sans(12), {}},
      {"Timer1", Timer, "Form1", u"", {}, {}, {}},
  };
  return t;
}

// Closes the next modal box once it is open, after `wait` ms, and keeps what it said.
void close_next_box(QString* text, int wait = 0) {
  QTimer::singleShot(wait, [text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      close_next_box(text, 10);
      return;
    }
    *text = box->text() + QStringLiteral("|") + box->button(QMessageBox::Ok)->text();
    box->button(QMessageBox::Ok)->click();
  });
}

}  // namespace

class QtHostTest : public QObject {
  Q_OBJECT

  std::unique_ptr<qt::Window> shown;
  Form* form = nullptr;
  std::function<void()> on_a = [] {};
  std::function<void()> on_tick = [] {};

  template <class W>
  W* widget(const char* name) {
    return qobject_cast<W*>(shown->widget(name));
  }

 private slots:
  void init() {
    shown = std::make_unique<qt::Window>(probe_table(), [this](Form& f) {
      f.button("cmdA").on_click([this] { on_a(); });
      f.timer("Timer1").on_timer([this] { on_tick(); });
      return nullptr;
    });
    form = &shown->form();
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
  }

  void cleanup() {
    on_a = [] {};
    on_tick = [] {};
    shown.reset();
  }

  void widgets_stand_where_the_table_puts_them() {
    QCOMPARE(shown->window()->size(), QSize(400, 300));
    QCOMPARE(shown->window()->windowTitle(), QStringLiteral("Prueba"));
    QCOMPARE(widget<QFrame>("fraMarco")->geometry(), QRect(10, 10, 380, 280));
    QCOMPARE(widget<QLineEdit>("txtUno")->geometry(), QRect(120, 10, 100, 30));
    QCOMPARE(widget<QPushButton>("cmdA")->geometry().topLeft(), QPoint(10, 120));
    auto* title = widget<QLabel>("lblTitulo");
    QVERIFY(title->width() >= title->fontMetrics().horizontalAdvance(title->text()));
  }

  void max_length_holds_for_typing_and_paste() {
    auto* uno = widget<QLineEdit>("txtUno");
    QTest::keyClicks(uno, QStringLiteral("abcd"));
    QCOMPARE(form->text_box("txtUno").text(), Text(u"abc"));

    auto* dos = widget<QPlainTextEdit>("txtDos");
    dos->setFocus();
    QTest::keyClicks(dos, QStringLiteral("ab"));
    QTest::keyClick(dos, Qt::Key_Return);
    QCOMPARE(form->text_box("txtDos").text(), Text(u"ab\r\n"));
    QTest::keyClick(dos, Qt::Key_Return);  // one place left, a line break takes two
    QCOMPARE(form->text_box("txtDos").text(), Text(u"ab\r\n"));
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    dos->paste();
    QCOMPARE(form->text_box("txtDos").text(), Text(u"ab\r\nx"));

    auto* tres = widget<QPlainTextEdit>("txtTres");  // no limit
    tres->setFocus();
    QTest::keyClicks(tres, QStringLiteral("hola"));
    QTest::keyClick(tres, Qt::Key_Return);
    QTest::keyClicks(tres, QStringLiteral("mundo"));
    QCOMPARE(form->text_box("txtTres").text(), Text(u"hola\r\nmundo"));
  }

  void tab_follows_the_table() {
    QCOMPARE(form->focus()->name(), std::string("txtUno"));
    QTest::keyClick(widget<QLineEdit>("txtUno"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("txtDos"));
    QTest::keyClick(widget<QPlainTextEdit>("txtDos"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("txtTres"));
    QTest::keyClick(widget<QPlainTextEdit>("txtTres"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("cmdA"));
    QTRY_VERIFY(widget<QPushButton>("cmdA")->hasFocus());
    form->button("cmdB").set_enabled(false);
    QTest::keyClick(widget<QPushButton>("cmdA"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("txtUno"));
    QTest::keyClick(widget<QLineEdit>("txtUno"), Qt::Key_Backtab);
    QCOMPARE(form->focus()->name(), std::string("cmdA"));
  }

  void a_message_box_is_modal_and_spanish() {
    QString seen;
    bool returned = false;
    on_a = [&] {
      form->message_box(u"HOLA");
      returned = true;
    };
    close_next_box(&seen);
    QTest::mouseClick(widget<QPushButton>("cmdA"), Qt::LeftButton);
    QVERIFY(returned);
    QCOMPARE(seen, QStringLiteral("HOLA|Aceptar"));
  }

  void space_presses_the_focused_button() {
    int presses = 0;
    on_a = [&] { ++presses; };
    form->button("cmdA").set_focus();
    QTRY_VERIFY(widget<QPushButton>("cmdA")->hasFocus());
    QTest::keyClick(widget<QPushButton>("cmdA"), Qt::Key_Space);
    QCOMPARE(presses, 1);
    form->button("cmdA").set_enabled(false);
    QTest::keyClick(widget<QPushButton>("cmdA"), Qt::Key_Space);
    QCOMPARE(presses, 1);
  }

  void after_an_error_box_the_window_goes_on() {
    QString seen;
    on_a = [] { raise_overflow(); };
    close_next_box(&seen);
    QTest::mouseClick(widget<QPushButton>("cmdA"), Qt::LeftButton);
    QVERIFY(seen.contains(QStringLiteral("6")));
    QVERIFY(seen.contains(QStringLiteral("Desbordamiento")));
    QVERIFY(shown->window()->isVisible());
    QTest::keyClicks(widget<QLineEdit>("txtUno"), QStringLiteral("z"));
    QCOMPARE(form->text_box("txtUno").text(), Text(u"z"));
  }

  void ticks_keep_coming_while_a_box_is_open() {
    int ticks = 0;
    int under_box = 0;
    bool open = false;
    on_tick = [&] {
      ++ticks;
      if (open) {
        ++under_box;
        return;
      }
      if (ticks == 1) {
        open = true;
        form->message_box(u"ESPERA");
        open = false;
        form->timer("Timer1").set_interval(0);
      }
    };
    QString seen;
    close_next_box(&seen, 200);
    form->timer("Timer1").set_interval(20);
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && form->timer("Timer1").interval() == 0, 5000);
    QVERIFY2(under_box >= 3, qPrintable(QString::number(under_box)));
  }
};

QTEST_MAIN(QtHostTest)
#include "qt_host_test.moc"
