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
};

QTEST_MAIN(QtAccessTest)
#include "qt_access_test.moc"
