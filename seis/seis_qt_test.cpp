#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "forms/qt/window.hpp"
#include "seis.hpp"

using namespace forms;

namespace {

// A loaded machine delivers a tick late, never early; every tick is measured from the press,
// so an error that grew from tick to tick would leave the window.
constexpr qint64 kEarly = 25;
constexpr qint64 kLate = 100;

bool on_time(qint64 at, qint64 due) {
  return at >= due - kEarly && at <= due + kLate;
}

// Counts the timer events that reach the program's timers, the QTimers the window owns.
class TimerWakeups final : public QObject {
 public:
  explicit TimerWakeups(const QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TimerWakeups() override { QCoreApplication::instance()->removeEventFilter(this); }
  TimerWakeups(const TimerWakeups&) = delete;
  TimerWakeups& operator=(const TimerWakeups&) = delete;
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) != nullptr &&
        inside_window(watched)) {
      ++count_;
    }
    return false;
  }

 private:
  // The program's timers are the window's, not necessarily its children.
  bool inside_window(const QObject* object) const {
    for (const QObject* p = object->parent(); p != nullptr; p = p->parent())
      if (p == window_) return true;
    return false;
  }

  const QWidget* window_;
  int count_ = 0;
};

struct BoxSeen {
  qint64 opened = -1;
  QString text;
  bool closed = false;
};

// Waits for the next modal box, notes when it opened, and presses OK `keep_open` ms later.
void watch_box(BoxSeen* seen, const QElapsedTimer* clock, int keep_open) {
  QTimer::singleShot(5, [seen, clock, keep_open] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      watch_box(seen, clock, keep_open);
      return;
    }
    seen->opened = clock->elapsed();
    seen->text = box->text();
    QTimer::singleShot(keep_open, box, [box, seen] {
      box->button(QMessageBox::Ok)->click();
      seen->closed = true;
    });
  });
}

}  // namespace

class SeisQtTest : public QObject {
  Q_OBJECT

  std::unique_ptr<qt::Window> shown;
  Form* form = nullptr;

  template <class W>
  W* widget(const char* name) {
    return qobject_cast<W*>(shown->widget(name));
  }

 private slots:
  void init() {
    shown = std::make_unique<qt::Window>(seis::Programa::form_table(), binder<seis::Programa>());
    form = &shown->form();
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
  }

  void cleanup() { shown.reset(); }

  void ticks_come_once_a_second_and_under_the_box() {
    auto* numero = widget<QLineEdit>("txtNumero");
    auto* resultado = widget<QLabel>("lblResultado");
    auto* mostrar = widget<QPushButton>("cmdMostrar");
    auto* timer = shown->window()->findChild<QTimer*>();
    QVERIFY(numero && resultado && mostrar && timer);
    QTest::keyClicks(numero, QStringLiteral("3"));
    QCOMPARE(form->text_box("txtNumero").text(), Text(u"3"));

    QElapsedTimer clock;
    QList<qint64> at;
    QStringList seen;
    // Queued behind the host's own queued tick, so it reads what that tick showed.
    connect(timer, &QTimer::timeout, this, [&] {
      QMetaObject::invokeMethod(
          this,
          [&] {
            at << clock.elapsed();
            seen << resultado->text();
          },
          Qt::QueuedConnection);
    });
    BoxSeen box;
    clock.start();
    watch_box(&box, &clock, 1300);  // long enough for the fourth tick to come under the box
    QTest::mouseClick(mostrar, Qt::LeftButton);
    QCOMPARE(form->timer("Timer1").interval(), 1000);

    QTRY_VERIFY_WITH_TIMEOUT(box.closed, 10000);
    QCOMPARE(box.text, QStringLiteral("SE LLEGO AL LIMITE"));
    QCOMPARE(seen, (QStringList{"2", "4", "6", "6"}));
    for (qsizetype i = 0; i < at.size(); ++i) {
      QVERIFY2(on_time(at[i], 1000 * (i + 1)),
               qPrintable(QStringLiteral("tick %1 at %2 ms").arg(i + 1).arg(at[i])));
    }
    QVERIFY(box.opened >= at[2] && box.opened < at[3]);

    // After OK the timer is stopped for good.
    QTRY_VERIFY(!timer->isActive());
    QTest::mouseClick(mostrar, Qt::LeftButton);
    QTest::qWait(1300);
    QCOMPARE(at.size(), 4);
    QCOMPARE(resultado->text(), QStringLiteral("6"));
  }

  void interval_zero_causes_no_timer_wakeups() {
    const TimerWakeups wakeups(shown->window());
    QTest::keyClicks(widget<QLineEdit>("txtNumero"), QStringLiteral("3"));
    QTest::qWait(1200);
    QCOMPARE(wakeups.count(), 0);
    for (const QTimer* timer : shown->window()->findChildren<QTimer*>())
      QVERIFY(!timer->isActive());
    QCOMPARE(widget<QLabel>("lblResultado")->text(), QString());

    // The same count does see a running timer.
    QTest::mouseClick(widget<QPushButton>("cmdMostrar"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(wakeups.count() >= 1, 3000);
    QCOMPARE(widget<QLabel>("lblResultado")->text(), QStringLiteral("2"));
  }
};

QTEST_MAIN(SeisQtTest)
#include "seis_qt_test.moc"
