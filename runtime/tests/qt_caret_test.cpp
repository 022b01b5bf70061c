// The caret blinks while the user works and stops, steady, once they leave the window alone.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <chrono>
#include <memory>

#include "forms/qt/caret.hpp"
#include "forms/qt/window.hpp"

using namespace forms;
using namespace std::chrono_literals;

namespace {

FormTable boxes_table() {
  FormTable t{.caption = u"Cursor", .width = 6000, .height = 3000};
  // clang-format off
  t.rows = {
    text_box("txtUna", "Form1", u"", {150, 150, 3000, 450}, sans(12)),
    text_box("txtVarias", "Form1", u"", {150, 900, 3000, 900}, sans(12), {.multi_line = true}),
  };
  // clang-format on
  return t;
}

// Every timer event the application delivers: each one a wake-up of the process.
class WakeUps final : public QObject {
 public:
  WakeUps() { QCoreApplication::instance()->installEventFilter(this); }
  ~WakeUps() override { QCoreApplication::instance()->removeEventFilter(this); }

  // How many come in `span` of doing nothing.
  int over(std::chrono::milliseconds span) {
    count_ = 0;
    QTest::qWait(static_cast<int>(span.count()));
    return count_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer) ++count_;
    return QObject::eventFilter(watched, event);
  }

 private:
  int count_ = 0;
};

constexpr int kFlash = 100;  // a whole blink: the caret turns every 50 ms
constexpr auto kIdle = 600ms;

}  // namespace

class QtCaretTest : public QObject {
  Q_OBJECT

 private slots:
  void blinks_while_the_user_works_and_rests_once_left_alone_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("una línea") << QStringLiteral("txtUna");
    QTest::newRow("varias líneas") << QStringLiteral("txtVarias");
  }

  void blinks_while_the_user_works_and_rests_once_left_alone() {
    QFETCH(QString, box);
    qt::Window shown(boxes_table(), [](Form&) { return nullptr; });
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.window()));
    QWidget* edit = shown.widget(box.toStdString());
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    const qt::CaretBlink caret(kIdle, kFlash);
    WakeUps wake_ups;
    QTest::keyClick(edit, Qt::Key_A);
    QVERIFY(caret.blinking());
    QCOMPARE(QApplication::cursorFlashTime(), kFlash);
    QVERIFY2(wake_ups.over(300ms) >= 3, "the caret does not blink while the user types");

    // Left alone: steady, and nothing more wakes the process.
    QTRY_VERIFY_WITH_TIMEOUT(!caret.blinking(), 3000);
    QCOMPARE(wake_ups.over(500ms), 0);

    // The next click sets it blinking again, and so does a key after it rests once more.
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(caret.blinking());
    QVERIFY2(wake_ups.over(300ms) >= 3, "a click does not set the caret blinking again");
    QTRY_VERIFY_WITH_TIMEOUT(!caret.blinking(), 3000);
    QTest::keyClick(edit, Qt::Key_B);
    QVERIFY(caret.blinking());
    QVERIFY2(wake_ups.over(300ms) >= 3, "a key does not set the caret blinking again");
  }

  // The caret as run_program makes it: the desktop's blink, steady 10 s after the last key.
  void the_programs_caret_rests_ten_seconds_after_the_last_key() {
    qt::Window shown(boxes_table(), [](Form&) { return nullptr; });
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.window()));
    QWidget* edit = shown.widget("txtUna");
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    const qt::CaretBlink caret;
    QVERIFY(caret.blinking());
    // Qt's coarse timers may fire up to 5 % early: steady after 9 s, and by 12 s.
    QTest::keyClick(edit, Qt::Key_A);
    QTest::qWait(9000);
    QVERIFY2(caret.blinking(), "the caret rests before 10 s");
    QTRY_VERIFY_WITH_TIMEOUT(!caret.blinking(), 3000);
  }

  void a_desktop_that_wants_no_blinking_gets_none() {
    qt::Window shown(boxes_table(), [](Form&) { return nullptr; });
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.window()));
    QWidget* edit = shown.widget("txtUna");
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    const qt::CaretBlink caret(kIdle, 0);
    QTest::keyClick(edit, Qt::Key_A);
    QVERIFY(!caret.blinking());
    WakeUps wake_ups;
    QCOMPARE(wake_ups.over(kIdle + 200ms), 0);
  }
};

QTEST_MAIN(QtCaretTest)
#include "qt_caret_test.moc"
