/*
 * Drives a real LauncherWindow with key events over a temporary directory of links, each named
 * after a registry program and leading to the same probe executable. A started probe leaves a
 * marker file, named after its link, in a second directory, which is how a test learns what ran.
 * The links and the environment variable are set up once, and the marker directory is emptied
 * before each test or data row.
 */
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <programs/list.hpp>

#include "launcher_window.hpp"

using launcher::LauncherWindow;

namespace {

// Every program of the registry, in its order.
QStringList program_names() {
  QStringList names;
  for (const auto& program : programs::list())
    names.append(QString::fromUtf8(program.name));
  return names;
}

// Filled during static initialisation, before main, so programs::list() has to work that early.
// Tests index it by row, which relies on the window keeping the registry's order.
const QStringList kNames = program_names();

enum class Way { Enter, Space, OpenButton };

}  // namespace

// Lets a QVariant-style test column hold a Way, for addColumn and QFETCH. The macro has to stand
// at global scope, hence after the namespace.
Q_DECLARE_METATYPE(Way)

// Programs are stand-ins: links to a probe that records, in its own directory, that it ran.
class LauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(programs_.isValid() && started_.isValid());
    for (const auto& name : kNames) {
      // The link's name is what matters: the probe names its marker after the last part of
      // argv[0], so one executable can stand in for each program.
      QVERIFY(QFile::link(QStringLiteral(LAUNCHER_PROBE), programs_.filePath(name)));
    }
    // Child processes inherit this, so it must be set before a window starts one.
    qputenv("LAUNCHER_PROBE_DIR", QFile::encodeName(started_.path()));
  }

  // Qt Test calls this before each test function and each data row. Without it, a marker from an
  // earlier row would satisfy the wait or spoil the check that just one program ran.
  void init() {
    for (const auto& file : QDir(started_.path()).entryList(QDir::Files)) {
      QVERIFY(QFile::remove(started_.filePath(file)));
    }
  }

  void lists_every_program() {
    const LauncherWindow window(programs_.path());
    QCOMPARE(window.windowTitle(), QStringLiteral("Ejercicios"));
    const auto* const list = window.list();
    QCOMPARE(list->count(), kNames.size());
    for (int row = 0; row < list->count(); ++row) {
      const auto* const item = list->item(row);
      const auto number = QString::number(row + 1);
      // Row 0 must begin with "1 · NAME — ". The two separators take six characters, so the size
      // check that follows, more than ten beyond number and name, asks for at least five of
      // summary.
      QVERIFY2(item->text().startsWith(number + QStringLiteral(" · ") + kNames[row] +
                                       QStringLiteral(" — ")),
               qPrintable(item->text()));
      // A line on what it does follows the name.
      QVERIFY(item->text().size() > number.size() + kNames[row].size() + 10);
      // Checked for its parts only, so the spoken wording can change as long as it keeps the name
      // and the number.
      const auto spoken = item->data(Qt::AccessibleTextRole).toString();
      QVERIFY2(spoken.contains(kNames[row]) && spoken.contains(number), qPrintable(spoken));
      QVERIFY(!item->data(Qt::AccessibleDescriptionRole).toString().isEmpty());
    }
    QVERIFY(!list->accessibleName().isEmpty());
    QVERIFY(!window.open_button()->accessibleName().isEmpty());
    // Each with its program's own icon, which differs from the others'.
    QList<QImage> icons;
    for (int row = 0; row < list->count(); ++row) {
      // QImage compares by content, so two programs drawn with the same picture fail here even if
      // their icons were loaded separately.
      const QImage icon = list->item(row)->icon().pixmap(16).toImage();
      QVERIFY2(!icon.isNull() && !icons.contains(icon), qPrintable(kNames[row]));
      icons.append(icon);
    }
  }

  void escape_ctrl_w_and_ctrl_q_close_it() {
    // Escape is wrapped so that the list has a single element type; the combinations with Qt::CTRL
    // already are QKeyCombination. Each pass needs a new window because the last one was closed.
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_Q}) {
      LauncherWindow window(programs_.path());
      window.show();
      QVERIFY(QTest::qWaitForWindowActive(&window));
      // Sent to the list, not the window, so the shortcuts must work while a child widget has the
      // keys.
      QTest::keyClick(window.list(), keys.key(), keys.keyboardModifiers());
      QVERIFY2(!window.isVisible(), qPrintable(QKeySequence(keys).toString()));
    }
  }

  void shows_every_entry_whole() {
    LauncherWindow window(programs_.path());
    window.show();
    // The viewport and item rectangles are measured only once the window is on screen, when its
    // layout has its real size.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto* const list = window.list();
    const auto viewport = list->viewport()->rect();
    for (int row = 0; row < list->count(); ++row) {
      const auto* const item = list->item(row);
      // This is the width of the text alone, without icon or margins. The rectangle check after it
      // covers the whole item, its height and position included.
      const auto text_width = list->fontMetrics().horizontalAdvance(item->text());
      QVERIFY2(text_width <= viewport.width(), qPrintable(item->text()));
      QVERIFY2(viewport.contains(list->visualItemRect(item)), qPrintable(item->text()));
    }
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY(!list->verticalScrollBar()->isVisible());
  }

  void starts_the_chosen_program_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<Way>("way");
    for (int row = 0; row < kNames.size(); ++row) {
      QTest::addRow("%s Intro", qPrintable(kNames[row])) << row << Way::Enter;
    }
    const int last = int(kNames.size()) - 1;
    // The std::min calls keep the picked rows valid for a short registry: with a single program,
    // second, middle and last are all 0.
    const int second = std::min(1, last);
    QTest::addRow("%s Espacio", qPrintable(kNames[second])) << second << Way::Space;
    QTest::addRow("%s Espacio", qPrintable(kNames[last])) << last << Way::Space;
    QTest::addRow("%s Abrir", qPrintable(kNames[0])) << 0 << Way::OpenButton;
    // With eight programs last is 7 and this gives 7 / 2 + 1 = 4; with one program it would give
    // 1, which the minimum brings back to 0.
    const int middle = std::min(last / 2 + 1, last);
    QTest::addRow("%s Abrir", qPrintable(kNames[middle])) << middle << Way::OpenButton;
  }

  void starts_the_chosen_program() {
    QFETCH(const int, row);
    QFETCH(const Way, way);
    LauncherWindow window(programs_.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* const list = window.list();
    // The list must have the focus and start at row 0, or the count of Down presses below would
    // end on another row.
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentRow(), 0);
    for (int i = 0; i < row; ++i)
      QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentRow(), row);
    switch (way) {
      case Way::Enter:
        QTest::keyClick(list, Qt::Key_Return);
        break;
      case Way::Space:
        QTest::keyClick(list, Qt::Key_Space);
        break;
      case Way::OpenButton:
        // Going by Tab also checks that the button comes right after the list in the focus order.
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.open_button());
        QTest::keyClick(window.open_button(), Qt::Key_Space);
        break;
    }
    const auto marker = started_.filePath(kNames[row]);
    // The program runs detached, so there is no process to wait for and the marker is polled for
    // up to five seconds. The probe renames it into place when complete, so once it exists it can
    // be read.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    // It ran as that program, in the programs' directory (not the test's), and no other one ran.
    QFile file(marker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The probe writes its call path and its working directory, a line each. Trimming drops the
    // last newline, which would otherwise split off a third, empty entry.
    const QStringList seen = QString::fromLocal8Bit(file.readAll()).trimmed().split(u'\n');
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0], programs_.filePath(kNames[row]));
    // Compared in canonical form because the temporary directory may be reached through a symbolic
    // link, while the working directory is reported resolved.
    QCOMPARE(QDir(seen[1]).canonicalPath(), QDir(programs_.path()).canonicalPath());
    QCOMPARE(QDir(started_.path()).entryList(QDir::Files), QStringList{kNames[row]});
    QVERIFY(window.status()->text().contains(kNames[row]));
  }

  void says_so_when_a_program_is_missing() {
    const QTemporaryDir empty;
    QVERIFY(empty.isValid());
    LauncherWindow window(empty.path());
    // The third program, or the last one when the registry has fewer than three.
    const int row = std::min(2, int(kNames.size()) - 1);
    QVERIFY(!window.start(row));
    QCOMPARE(
        window.status()->text(),
        QStringLiteral("No se encuentra el programa %1 en %2.").arg(kNames[row], empty.path()));
    // The nearest invalid rows on either side: one before the first and one past the last.
    QVERIFY(!window.start(-1));
    QVERIFY(!window.start(int(kNames.size())));
    // A process started by mistake would leave its marker a little later, so give it time before
    // checking that there is none.
    QTest::qWait(200);
    QVERIFY(QDir(started_.path()).entryList(QDir::Files).isEmpty());
  }

 private:
  // Holds the links. Both directories are members so that they outlast each test, and each is
  // deleted with its contents when the test object goes.
  QTemporaryDir programs_;
  QTemporaryDir started_;
};

// Provides main with a QApplication, which widgets need. The .moc is included after it because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(LauncherTest)
#include "launcher_test.moc"
