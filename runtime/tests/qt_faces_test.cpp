// The faces a window loads as it is built, in a process of its own: Qt keeps a face once loaded,
// so only the first window of a process shows which ones it asks for.

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>
#include <algorithm>

#include "forms/qt/window.hpp"

using namespace forms;

namespace {

// The families Qt looks up in its font database, as it reports each lookup.
QStringList& requested() {
  static QStringList families;
  return families;
}

void keep_requests(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  static const QRegularExpression family(QStringLiteral("family: (.+?) \\["));
  if (type == QtDebugMsg && qstrcmp(context.category, "qt.text.font.match") == 0) {
    if (const auto match = family.match(text); match.hasMatch())
      requested().append(match.captured(1));
  }
}

}  // namespace

class QtFacesTest : public QObject {
  Q_OBJECT

 private slots:
  void a_window_loads_the_faces_its_table_names_and_no_other() {
    if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
      QSKIP("Liberation Sans is not installed");
    const QFont desktop = QApplication::font();
    if (desktop.family().startsWith(QStringLiteral("Liberation")))
      QSKIP("the desktop's own font is a Liberation face: nothing to tell apart");

    FormTable t{.caption = u"Caras", .width = 6000, .height = 3000};
    // clang-format off
    t.rows = {
      label("lblUno", "Form1", u"UNO", {150, 150, 1500, 300}, sans(12, kBold), {.auto_size = true}),
      text_box("txtUno", "Form1", u"", {1800, 150, 1500, 450}, sans(12)),
      text_box("txtDos", "Form1", u"", {150, 750, 3000, 900}, sans(12), {.multi_line = true}),
      frame("fraMarco", "Form1", u"", {3300, 750, 2550, 1500}),
      text_box("txtTres", "fraMarco", u"", {150, 150, 2250, 450}, sans(13.5)),
    };
    // clang-format on
    QLoggingCategory::setFilterRules(QStringLiteral("qt.text.font.match.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(keep_requests);
    qt::Window window(std::move(t), [](Form&) { return std::shared_ptr<void>(); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(window.window()));
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    // Seen at all: a Qt that reports its lookups otherwise would pass this test by silence.
    QVERIFY2(requested().contains(QStringLiteral("Liberation Sans")),
             qPrintable(requested().join(QStringLiteral(", "))));
    for (const QString& family : requested()) {
      QVERIFY2(family.startsWith(QStringLiteral("Liberation Sans")),
               qPrintable(QStringLiteral("a face the window never draws: ") + family));
    }

    // What the boxes were made under is gone again: the desktop's font for what comes later.
    QCOMPARE(QApplication::font(), desktop);
    QVERIFY(!window.window()->testAttribute(Qt::WA_SetFont));
    QCOMPARE(window.window()->font(), desktop);
    QCOMPARE(qobject_cast<QLineEdit*>(window.widget("txtUno"))->font().pixelSize(), 16);
    QCOMPARE(qobject_cast<QPlainTextEdit*>(window.widget("txtDos"))->font().family(),
             QStringLiteral("Liberation Sans"));
    QMessageBox box(QMessageBox::Information, QStringLiteral("caras"), QStringLiteral("Hola"),
                    QMessageBox::Ok, window.window());
    QCOMPARE(box.font(), desktop);
  }

  // Runs after the test above: that one needs the process's first window.
  void a_face_is_the_first_installed_family_and_borrows_what_it_lacks() {
    FormTable t{.caption = u"Caras", .width = 6000, .height = 3000};
    const Font heavy{.family = "Arial Black", .points = 12, .weight = kBlack};
    const Font unknown{.family = "Ninguna Familia Instalada", .points = 12};
    // clang-format off
    t.rows = {
      label("lblNegra", "Form1", u"A", {150, 150, 1500, 300}, heavy),
      label("lblOtra", "Form1", u"A", {150, 600, 1500, 300}, unknown),
      label("lblSans", "Form1", u"A", {150, 1050, 1500, 300}, sans(12)),
      label("lblFija", "Form1", u"A", {150, 1500, 1500, 300}, {}),
    };
    // clang-format on
    qt::Window window(std::move(t), [](Form&) { return std::shared_ptr<void>(); });
    const auto installed = [](const char* family) {
      return !QFontDatabase::styles(QString::fromLatin1(family)).isEmpty();
    };
    const struct {
      const char* label;
      QStringList families;
    } cases[] = {
        {"lblNegra",
         {installed("Arial Black") ? QStringLiteral("Arial Black")
          : installed("Lato")      ? QStringLiteral("Lato")
                                   : QStringLiteral("Sans Serif")}},
        {"lblOtra", {QStringLiteral("Sans Serif")}},
        {"lblSans",
         {installed("Liberation Sans") ? QStringLiteral("Liberation Sans")
                                       : QStringLiteral("Sans Serif")}},
        {"lblFija",
         {installed("Liberation Sans Narrow") ? QStringLiteral("Liberation Sans Narrow")
                                              : QStringLiteral("Sans Serif")}},
    };
    for (const auto& c : cases) {
      QCOMPARE(window.widget(c.label)->font().families(), c.families);
    }

    // A black star, in none of the faces the tables name: drawn from another installed face,
    // not as a box.
    const char32_t star = 0x2605;
    QFont alone = window.widget("lblSans")->font();
    alone.setStyleStrategy(QFont::NoFontMerging);
    if (QFontMetrics(alone).inFontUcs4(star)) QSKIP("the face has the star itself");
    const QStringList all = QFontDatabase::families();
    const bool somewhere = std::any_of(all.begin(), all.end(), [star](const QString& family) {
      QFont f(family);
      f.setStyleStrategy(QFont::NoFontMerging);
      return QFontMetrics(f).inFontUcs4(star);
    });
    if (!somewhere) QSKIP("no installed face has the star");
    QVERIFY(QFontMetrics(window.widget("lblSans")->font()).inFontUcs4(star));
  }
};

QTEST_MAIN(QtFacesTest)
#include "qt_faces_test.moc"
