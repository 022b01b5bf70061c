// Every control of every window stands where its form table puts it, and every caption fits.

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <cmath>
#include <memory>

#include <programs/programs.hpp>

#include "forms/qt/window.hpp"

using namespace forms;

namespace {

// Names the program and the control in each failure text, since one test function covers them all.
QString where(const forms::ProgramEntry& program, const Control& control) {
  return QString::fromUtf8(program.name) + QStringLiteral(" ") +
         QString::fromStdString(control.full_name());
}

// How much room the drawn text of a label needs inside it.
QSize label_text_size(const QLabel& label) {
  // Without word wrap the size comes from the text alone, line breaks included.
  const QFontMetrics metrics(label.font());
  if (!label.wordWrap()) return metrics.size(0, label.text());
  // Wraps at the label's present width; the height of 100000 is only a bound too large to limit
  // the result, so the height returned is what the wrapped text needs.
  const QRect bound = metrics.boundingRect(QRect(0, 0, label.width(), 100000),
                                           Qt::TextWordWrap | label.alignment(), label.text());
  return bound.size();
}

}  // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot from the one with the
// same name plus `_data`. Here that gives one row per program, and each row opens that program's
// window and walks its controls.
class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // A row carries just an index into programs::all(), so the list must come out in the same order
  // when the test calls it again.
  void every_window_follows_its_table_data() {
    QTest::addColumn<int>("index");
    const auto every = programs::all();
    for (std::size_t i = 0; i < every.size(); ++i) {
      QTest::newRow(std::string(every[i].name).c_str()) << static_cast<int>(i);
    }
  }

  void every_window_follows_its_table() {
    QFETCH(int, index);
    const forms::ProgramEntry& program = programs::all()[static_cast<std::size_t>(index)];
    qt::Window shown(program.table(), program.bind);
    shown.show();
    QWidget* window = shown.window();
    // Geometry and pixel ratio are read only after the window is exposed, when the platform has
    // settled them.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const Form& form = shown.form();

    // A run on a scaled display sets this variable, for example to 2; unset, a ratio of 1 is
    // expected.
    const double scale =
        qEnvironmentVariable("FORMS_EXPECTED_SCALE", QStringLiteral("1")).toDouble();
    QCOMPARE(window->devicePixelRatioF(), scale);
    QCOMPARE(window->size(), QSize(pixels(form.table().width), pixels(form.table().height)));

    for (const Control* control : form.controls()) {
      QWidget* w = shown.widget(*control);
      const QString at = where(program, *control);
      QVERIFY2(w != nullptr, qPrintable(at));
      const Place& p = control->place();
      // Relative to the parent widget, so a control inside a frame is compared with its place in
      // that frame. One pixel of difference is allowed for rounding.
      const QRect g = w->geometry();
      QVERIFY2(std::abs(g.x() - pixels(p.left)) <= 1 && std::abs(g.y() - pixels(p.top)) <= 1,
               qPrintable(at + QStringLiteral(" at ") + QString::number(g.x()) + "," +
                          QString::number(g.y())));
      const auto* label_model = dynamic_cast<const Label*>(control);
      // An auto-sized label may grow past its table size to fit its text, so only shrinking by
      // more than a pixel fails; other controls are held to a pixel both ways.
      const bool auto_size = label_model != nullptr && label_model->auto_size();
      const int dw = g.width() - pixels(p.width);
      const int dh = g.height() - pixels(p.height);
      QVERIFY2(auto_size ? dw >= -1 && dh >= -1 : std::abs(dw) <= 1 && std::abs(dh) <= 1,
               qPrintable(at + QStringLiteral(" size ") + QString::number(g.width()) + "x" +
                          QString::number(g.height())));
      // Asks whether the control would show if the window does, which also takes hidden parents
      // into account.
      QVERIFY2(w->isVisibleTo(window) == control->shown(), qPrintable(at + " visibility"));

      // No caption clipped: the drawn text fits its control. A control outside the window is
      // never drawn.
      if (!g.intersects(w->parentWidget()->rect())) continue;
      if (auto* label = qobject_cast<QLabel*>(w)) {
        const QSize need = label_text_size(*label);
        QVERIFY2(need.width() <= g.width() && need.height() <= g.height(),
                 qPrintable(at + QStringLiteral(" needs ") + QString::number(need.width()) + "x" +
                            QString::number(need.height())));
      } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QFontMetrics metrics(button->font());
        const int need = metrics.horizontalAdvance(button->text()) + 6;  // the bevel
        QVERIFY2(need <= g.width() && metrics.height() + 4 <= g.height(),
                 qPrintable(at + QStringLiteral(" needs ") + QString::number(need)));
      } else if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QPlainTextEdit*>(w)) {
        // Only the height of one line is checked, with 4 pixels to spare, because the contents of
        // a box can scroll sideways.
        const QFontMetrics metrics(w->font());
        QVERIFY2(metrics.height() + 4 <= g.height(), qPrintable(at + " line height"));
      }
    }
  }
};

// Supplies main with a QApplication; the moc include after it is needed because the Q_OBJECT class
// lives in a .cpp file.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
