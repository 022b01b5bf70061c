// How the Qt host's windows read to assistive tools.
#include <QAccessible>
#include <QApplication>
#include <QtTest>
#include <memory>

#include "forms/qt/window.hpp"

using namespace forms;

namespace {

// One frame without a caption and one with, so that both cases of the accessible name can be asked
// for. Each holds a control, as a real form's frames do.
FormTable framed_table() {
  FormTable t{.caption = u"Marcos", .width = 6000, .height = 4500};
  // clang-format off
  t.rows = {
    frame("fraSin", "Form1", u"", {150, 150, 5700, 1800}),
    text_box("txtUno", "fraSin", u"", {150, 150, 1500, 450}, sans(12)),
    frame("fraCon", "Form1", u"DATOS", {150, 2100, 5700, 1800}),
    button("cmdVaciar", "fraCon", u"VACIAR", {150, 300, 1500, 450}, sans(12)),
  };
  // clang-format on
  return t;
}

// A count and a sentence with a number, written by a button; a box under the sentence.
FormTable results_table() {
  FormTable t{.caption = u"Resultados", .width = 6000, .height = 4500};
  // clang-format off
  t.rows = {
    label("lblTotal", "Form1", u"TOTAL:", {0, 0, 900, 300}),
    label("lblCuenta", "Form1", u"", {1000, 0, 500, 300}),
    label("lblPide", "Form1", u"NO MAYOR DE:", {0, 600, 1500, 300}),
    label("lblTam", "Form1", u"", {1600, 600, 300, 300}),
    label("lblUnidad", "Form1", u"caracteres", {2000, 600, 900, 300}),
    text_box("txtTexto", "Form1", u"", {0, 1000, 3000, 600}),
    button("cmdContar", "Form1", u"CONTAR", {0, 2000, 1500, 450}),
  };
  // clang-format on
  return t;
}

// Counts the times a widget is shown.
class Shows final : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) ++count;
    return QObject::eventFilter(watched, event);
  }
};

// The window's notification, as a reader finds it among the window's children.
QAccessibleInterface* notification_of(QWidget* window) {
  QAccessibleInterface* w = QAccessible::queryAccessibleInterface(window);
  for (int i = 0; w != nullptr && i < w->childCount(); ++i) {
    if (w->child(i)->role() == QAccessible::Notification) return w->child(i);
  }
  return nullptr;
}

}  // namespace

class QtAccessTest : public QObject {
  Q_OBJECT

  std::unique_ptr<qt::Window> shown;

 private slots:
  void init() {
    // The setup callback wires nothing: only the roles and names the window gives its widgets
    // matter here.
    shown = std::make_unique<qt::Window>(framed_table(), [](Form&) { return nullptr; });
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
  }

  void cleanup() { shown.reset(); }

  void frames_read_as_groupings_named_by_their_caption() {
    for (const auto& [name, caption] : {std::pair{"fraSin", ""}, {"fraCon", "DATOS"}}) {
      // The query may give null for an object without an interface, so the next line checks it
      // before use.
      QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(shown->widget(name));
      QVERIFY(frame != nullptr);
      QCOMPARE(frame->role(), QAccessible::Grouping);
      // For fraSin the name must be empty, not merely missing from the check.
      QCOMPARE(frame->text(QAccessible::Name), QString::fromUtf8(caption));
    }
  }

  void results_are_told_once_and_the_box_is_named_by_its_sentence() {
    qt::Window results(results_table(), [](Form& form) {
      form.button("cmdContar").on_click([&form] {
        form.label("lblCuenta").set_caption(u"5");
        form.label("lblTam").set_caption(u"24");
      });
      return nullptr;
    });
    results.show();
    QVERIFY(QTest::qWaitForWindowExposed(results.window()));
    QWidget* box = results.widget("txtTexto");
    QCOMPARE(box->accessibleName(), QStringLiteral("NO MAYOR DE: caracteres"));
    QAccessibleInterface* notification = notification_of(results.window());
    QVERIFY(notification != nullptr);
    Shows shows;
    notification->object()->installEventFilter(&shows);
    // A reader speaks a notification as it is shown: once, with every line the press changed.
    QTest::mouseClick(results.widget("cmdContar"), Qt::LeftButton);
    QCOMPARE(shows.count, 1);
    QCOMPARE(notification->text(QAccessible::Name),
             QStringLiteral("TOTAL: 5. NO MAYOR DE: 24 caracteres"));
    QVERIFY(!notification->state().invisible);
    // The same captions again change nothing a sighted user sees, and nothing is told.
    QTest::mouseClick(results.widget("cmdContar"), Qt::LeftButton);
    QCOMPARE(shows.count, 1);
    QCOMPARE(box->accessibleName(), QStringLiteral("NO MAYOR DE: 24 caracteres"));
  }
};

QTEST_MAIN(QtAccessTest)
#include "qt_access_test.moc"
