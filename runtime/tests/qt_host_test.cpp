/*
 * Drives a window of the Qt host through its widgets, as a user would, and compares what the
 * widgets show with what the form's model holds. A new window is built before each test, and
 * before each data row, and dropped after it, so nothing typed in one reaches the next. Button
 * presses and timer ticks are passed on to two replaceable functions, which a test sets before it
 * provokes them. A message box blocks the call that opens it, so whatever is to close it has to be
 * waiting on a timer beforehand. The length rules count a line break as two places, CR LF, though
 * the widget holds it as one character.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

#include "forms/qt/window.hpp"
#include "forms/strings/strings.hpp"

using namespace forms;

namespace {

// Positions are in units of 15 to the pixel and relative to the container: 6000 by 4500 gives a
// window of 400 by 300. The order of the rows is also the Tab order that tab_follows_the_table
// expects, so moving a row changes that test.
FormTable probe_table() {
  FormTable t{.caption = u"Prueba", .width = 6000, .height = 4500};
  const Font font = sans(12);
  const Font bold = sans(12, kBold);
  // Five places leave room for "ab", a line break and one more letter, which is what the cut
  // pastes below are measured against.
  const TextBox::Options five{.multi_line = true, .max_length = 5};
  // clang-format off
  t.rows = {
    frame("fraMarco", "Form1", u"", {150, 150, 5700, 4200}),
    label("lblTitulo", "fraMarco", u"TITULO", {150, 150, 1500, 300}, bold, {.auto_size = true}),
    text_box("txtUno", "fraMarco", u"", {1800, 150, 1500, 450}, font, {.max_length = 3}),
    text_box("txtDos", "fraMarco", u"", {150, 750, 3000, 900}, font, five),
    text_box("txtTres", "fraMarco", u"", {3300, 750, 2250, 900}, font, {.multi_line = true}),
    button("cmdA", "fraMarco", u"ACEPTAR", {150, 1800, 1500, 450}, font),
    button("cmdB", "fraMarco", u"B", {1800, 1800, 1500, 450}, font),
    timer("Timer1", "Form1"),
  };
  // clang-format on
  return t;
}

// Closes the next modal box once it is open, after `wait` ms, and keeps what it said.
void close_next_box(QString* text, int wait = 0) {
  // The timer is set before the box exists and fires in the event loop the box runs. While no
  // message box is open it tries again every 10 ms, without an end, so call it only where one will
  // open, and keep `text` alive until then.
  QTimer::singleShot(wait, [text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      close_next_box(text, 10);
      return;
    }
    *text = box->text() + QStringLiteral("|") + box->button(QMessageBox::Ok)->text();
    // The click comes last: it ends the box, so its text and button have to be read before.
    box->button(QMessageBox::Ok)->click();
  });
}

}  // namespace

// Only the private slots are run as tests, in the order they are declared, and a slot ending in
// _data fills the table for the slot of the same name. The helpers stand outside that section so
// that they are not taken for tests.
class QtHostTest : public QObject {
  Q_OBJECT

  std::unique_ptr<qt::Window> shown;
  // Points into the window that `shown` owns: init sets it anew, and it is not to be used once
  // cleanup has dropped the window.
  Form* form = nullptr;
  // The button's handler looks this up at each press, so a test can assign it after the window is
  // built.
  std::function<void()> on_a = [] {};
  std::function<void()> on_tick = [] {};
  std::map<std::string, int> changes;  // Change events, by box

  // Null if the widget is of another class than W. The callers use the result unchecked, so W has
  // to fit the row's kind: QLineEdit for a one-line box, QPlainTextEdit for a multi-line one.
  template <class W>
  W* widget(const char* name) {
    return qobject_cast<W*>(shown->widget(name));
  }

  // The user, at the end of a box's text.
  void at_end(const char* name) {
    QWidget* w = widget<QWidget>(name);
    w->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
      // With false the caret moves without extending a selection; a selection left standing would
      // be replaced by the next key.
      line->end(false);
    } else {
      qobject_cast<QPlainTextEdit*>(w)->moveCursor(QTextCursor::End);
    }
  }
  void type(const char* name, const char* keys) {
    at_end(name);
    // One key event a character, so "abcd" typed into an unlimited box is four changes, where a
    // paste of it is one.
    QTest::keyClicks(widget<QWidget>(name), QString::fromUtf8(keys));
  }
  void paste(const char* name, const char16_t* text) {
    at_end(name);
    // The clipboard belongs to the whole application and outlasts the window, so a test that
    // pastes sets it first.
    QApplication::clipboard()->setText(QString::fromUtf16(text));
    QTest::keyClick(widget<QWidget>(name), Qt::Key_V, Qt::ControlModifier);
  }
  // A dead key's or an input method's commit.
  void compose(const char* name, const char16_t* text) {
    at_end(name);
    QInputMethodEvent event;
    // Only a commit string and no key event: this text reaches the box by another road than typing
    // does, and the limit has to hold there too.
    event.setCommitString(QString::fromUtf16(text));
    QApplication::sendEvent(widget<QWidget>(name), &event);
  }
  // A drop from elsewhere at the end of the box; what the drag's source is told.
  Qt::DropAction drop(const char* name, const char* text, Qt::DropAction action) {
    QWidget* w = widget<QWidget>(name);
    QWidget* target = w;
    // A QPlainTextEdit takes its drags on the viewport, the child widget that shows the text, not
    // on the edit itself.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) target = edit->viewport();
    QMimeData data;
    data.setText(QString::fromUtf8(text));
    // The lower right corner lies past short text, so the drop lands at its end.
    const QPoint at(target->width() - 2, target->height() - 2);
    // Copy or move offered, as a text box's drag does; Shift asks for the move.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    const Qt::KeyboardModifiers keys =
        action == Qt::MoveAction ? Qt::ShiftModifier : Qt::NoModifier;
    // The enter event goes first, as in a drag by hand, where a widget accepts the drag before it
    // is given the drop.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(at, offered, &data, Qt::LeftButton, keys);
    // The event works out its own action from the keys and the actions offered. If that is not the
    // one the row asked for, the drop is not sent, and IgnoreAction makes the row's comparison
    // fail.
    if (event.dropAction() != action) return Qt::IgnoreAction;
    QApplication::sendEvent(target, &event);
    // Read after the box has handled the event, since the box may change the action: a move
    // answered with CopyAction tells the source to keep its text.
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
  }
  // Picks "undo" or "redo" from the box's context menu once it is open; whether it was enabled.
  bool from_menu(const char* name, const char* which) {
    // False stands both for a disabled action and for one the menu does not have. The timers hold
    // references to locals of this method, so the menu has to be open, served and closed before
    // sendEvent returns.
    QWidget* w = widget<QWidget>(name);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) w = edit->viewport();
    bool enabled = false;
    // A lambda cannot name itself, so it is handed itself as `again`; the retry takes a copy of it
    // along and looks for the menu 10 ms later.
    const auto pick = [&enabled, which](const auto& again) -> void {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) {
        QTimer::singleShot(10, [again] { again(again); });
        return;
      }
      // The multi-line box names its actions; the one-line box's are told by their Qt text.
      const QString text = QCoreApplication::translate(
          "QLineEdit", std::string_view(which) == "undo" ? "&Undo" : "&Redo");
      for (QAction* action : menu->actions()) {
        // Compared by its beginning, because Qt puts the shortcut after the action's text. The
        // test for empty matters: any text starts with an empty one, and the first action would be
        // picked.
        if (action->objectName() == QStringLiteral("edit-") + QLatin1String(which) ||
            (!text.isEmpty() && action->text().startsWith(text))) {
          enabled = action->isEnabled();
          if (enabled) action->trigger();
          break;
        }
      }
      // Closed whether or not the action was found, so that no popup is left to take the next
      // events.
      menu->close();
    };
    // Set before the event is sent, because sendEvent does not come back until the menu has been
    // dealt with.
    QTimer::singleShot(0, [&pick] { pick(pick); });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &event);
    return enabled;
  }
  // What the box's widget holds, line breaks as the model's CR LF; any other separator as it
  // stands, so that it shows.
  QString shown_text(const std::string& name) {
    QWidget* w = widget<QWidget>(name.c_str());
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    // The raw text keeps what toPlainText would smooth over: that one turns a no-break space into
    // a plain space and U+2028 into a line break, and the rows about separators would then prove
    // nothing.
    QString text = qobject_cast<QPlainTextEdit*>(w)->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
  }

 private slots:
  void init() {
    // The handlers are attached while the window is being built, ahead of any input, so `changes`
    // misses none of a test's edits.
    shown = std::make_unique<qt::Window>(probe_table(), [this](Form& f) {
      f.button("cmdA").on_click([this] { on_a(); });
      f.timer("Timer1").on_timer([this] { on_tick(); });
      for (const char* name : {"txtUno", "txtDos", "txtTres"})
        f.text_box(name).on_change([this, name] { ++changes[name]; });
      return nullptr;
    });
    form = &shown->form();
    shown->show();
    // Focus and key events need a window that is on the screen, so no test starts before it is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
  }

  // A test's handlers hold references to its own locals, which are gone by now. They are replaced
  // before the window goes, so nothing it still delivers can reach them.
  void cleanup() {
    on_a = [] {};
    on_tick = [] {};
    changes.clear();
    shown.reset();
  }

  void widgets_stand_where_the_table_puts_them() {
    QCOMPARE(shown->window()->size(), QSize(400, 300));
    QCOMPARE(shown->window()->windowTitle(), QStringLiteral("Prueba"));
    // 150 / 15 = 10 and 5700 / 15 = 380. The box below, at 1800, stands at 120 and not at 130: its
    // place is counted from the frame and not from the window.
    QCOMPARE(widget<QFrame>("fraMarco")->geometry(), QRect(10, 10, 380, 280));
    QCOMPARE(widget<QLineEdit>("txtUno")->geometry(), QRect(120, 10, 100, 30));
    QCOMPARE(widget<QPushButton>("cmdA")->geometry().topLeft(), QPoint(10, 120));
    auto* title = widget<QLabel>("lblTitulo");
    // The title's size is left to its text, so its width is checked against the font's measure and
    // not against the table's 1500.
    QVERIFY(title->width() >= title->fontMetrics().horizontalAdvance(title->text()));
  }

  void a_caption_set_shows_in_the_widget_of_its_kind() {
    // An AutoSize label grows to it; CR is drawn as its sign.
    form->label("lblTitulo").set_caption(u"UN TITULO MUCHO MAS LARGO\r");
    auto* title = widget<QLabel>("lblTitulo");
    QCOMPARE(title->text(), QStringLiteral("UN TITULO MUCHO MAS LARGO\u240D"));
    QVERIFY(title->width() >= title->fontMetrics().horizontalAdvance(title->text()));
    // A button narrows its face for a caption a little too wide, and widens it back.
    auto* b = widget<QPushButton>("cmdB");
    const QString wide = QStringLiteral("ACEPTAR TODO");
    // Checks the premise first: in the normal face the caption and 8 pixels of margin do not fit.
    // With a font where they did, the narrowing below would not be tested at all.
    QVERIFY(QFontMetrics(b->font()).horizontalAdvance(wide) + 8 > b->width());
    form->button("cmdB").set_caption(u"ACEPTAR TODO");
    QCOMPARE(b->text(), wide);
    QVERIFY(b->font().stretch() > 0 && b->font().stretch() < 100);
    QVERIFY(b->fontMetrics().horizontalAdvance(wide) + 8 <= b->width());
    form->button("cmdB").set_caption(u"B");
    // Qt reports 0 for a stretch that was not set and 100 for the normal width; either means that
    // the narrowing is gone.
    QVERIFY(b->font().stretch() == 0 || b->font().stretch() == 100);
    // A frame's caption names its grouping.
    form->frame("fraMarco").set_caption(u"DATOS");
    QCOMPARE(widget<QFrame>("fraMarco")->accessibleName(), QStringLiteral("DATOS"));
  }

  // txtDos step by step, limit 5: "ab" takes two places and the break two more, which makes four.
  // The second Enter needs two and gets none, and of the pasted "xyz" only "x" goes into the last
  // place.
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
    // Calls the widget's own paste, not Ctrl+V, so the limit is also tried where no key event
    // comes first.
    dos->paste();
    QCOMPARE(form->text_box("txtDos").text(), Text(u"ab\r\nx"));

    auto* tres = widget<QPlainTextEdit>("txtTres");  // no limit
    tres->setFocus();
    QTest::keyClicks(tres, QStringLiteral("hola"));
    QTest::keyClick(tres, Qt::Key_Return);
    QTest::keyClicks(tres, QStringLiteral("mundo"));
    QCOMPARE(form->text_box("txtTres").text(), Text(u"hola\r\nmundo"));
  }

  void a_later_max_length_holds_in_the_widget() {
    Text typed;
    for (char16_t c = u'a'; c <= u'h'; ++c)
      typed += c;
    // A one-line box: the limit raised, lowered, then lifted.
    auto* uno = widget<QLineEdit>("txtUno");
    TextBox& box_uno = form->text_box("txtUno");
    // Eight letters are typed each round, so the limits 5 and 2 cut them and 0, which means no
    // limit, lets them all in. The first is above the table's 3, which shows that the widget does
    // not hold on to the limit it was made with.
    for (const auto& [limit, held] : {std::pair{5, u"abcde"}, {2, u"ab"}, {0, u"abcdefgh"}}) {
      box_uno.set_max_length(limit);
      // Clearing the widget has to clear the model too, or the next round would start with a box
      // already full.
      uno->clear();
      QTest::keyClicks(uno, strings::to_qstring(typed));
      QCOMPARE(box_uno.text(), Text(held));
      QCOMPARE(uno->text(), strings::to_qstring(held));
    }
    // A multi-line box the same way, pasted into as well as typed into.
    auto* dos = widget<QPlainTextEdit>("txtDos");
    TextBox& box_dos = form->text_box("txtDos");
    dos->setFocus();
    QApplication::clipboard()->setText(strings::to_qstring(typed));
    for (const auto& [limit, held] : {std::pair{7, u"abcdefg"}, {3, u"abc"}, {0, u"abcdefgh"}}) {
      box_dos.set_max_length(limit);
      dos->clear();
      QTest::keyClicks(dos, strings::to_qstring(typed));
      QCOMPARE(box_dos.text(), Text(held));
      dos->clear();
      // The same letters as were typed, now in one piece: both ways have to stop at the same
      // place.
      QTest::keyClick(dos, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(box_dos.text(), Text(held));
    }
  }

  void a_paste_over_a_selection_counts_its_line_breaks_as_two() {
    // txtDos holds 5, its limit: "12", a line break, "3". With the break and the "3" selected,
    // three places come free, and a paste of "34567" puts in "345".
    auto* dos = widget<QPlainTextEdit>("txtDos");
    dos->setFocus();
    QTest::keyClicks(dos, QStringLiteral("12"));
    QTest::keyClick(dos, Qt::Key_Return);
    QTest::keyClicks(dos, QStringLiteral("3"));
    QCOMPARE(form->text_box("txtDos").text(), Text(u"12\r\n3"));
    // Two steps back select "3" and the break: two characters to the widget, three places to the
    // model.
    QTest::keyClick(dos, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(dos, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral("34567"));
    QTest::keyClick(dos, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->text_box("txtDos").text(), Text(u"12345"));
    QCOMPARE(dos->toPlainText(), QStringLiteral("12345"));
    // A selection that is only a line break frees two places.
    dos->clear();
    QTest::keyClicks(dos, QStringLiteral("ab"));
    QTest::keyClick(dos, Qt::Key_Return);
    QTest::keyClicks(dos, QStringLiteral("c"));
    // The caret goes in front of "c" first, so that the selection that follows covers the break
    // alone. Of five places two stay with "ab" and one with "c", and "xy" fills the two set free.
    QTest::keyClick(dos, Qt::Key_Left);
    QTest::keyClick(dos, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    QTest::keyClick(dos, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->text_box("txtDos").text(), Text(u"abxyc"));
  }

  // Every path into a box, each row from an empty window: the widget shows exactly the model's
  // text, the box's rules hold, and Change came once per change of the model's text.
  void every_path_keeps_the_box_rules_data() {
    // `act` works on the running test's own window. `changed` counts the Change events of the
    // named box over the whole of `act`, its preparing steps included, so a line added to a row
    // mostly changes its number too.
    QTest::addColumn<QString>("box");
    QTest::addColumn<std::function<void(QtHostTest&)>>("act");
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("changed");
    using Act = std::function<void(QtHostTest&)>;
    // txtUno: one line, limit 3. txtDos: multi-line, limit 5. txtTres: multi-line, no limit.
    QTest::addRow("keys past the limit")
        << "txtUno" << Act([](QtHostTest& t) { t.type("txtUno", "abcd"); }) << "abc" << 3;
    // Four letters make four changes. The break would need places five and six, so it is refused
    // whole and raises no fifth.
    QTest::addRow("Enter with one place left") << "txtDos" << Act([](QtHostTest& t) {
      t.type("txtDos", "abcd");
      QTest::keyClick(t.widget<QWidget>("txtDos"), Qt::Key_Return);
    }) << "abcd" << 4;
    // The first accent takes the fifth place and the second finds none: four keys and one commit
    // give five changes.
    QTest::addRow("accents composed past the limit, multi-line")
        << "txtDos" << Act([](QtHostTest& t) {
             t.type("txtDos", "abcd");
             t.compose("txtDos", u"é");
             t.compose("txtDos", u"é");
           })
        << "abcdé" << 5;
    QTest::addRow("accents composed past the limit, one line")
        << "txtUno" << Act([](QtHostTest& t) {
             for (int i = 0; i < 5; ++i)
               t.compose("txtUno", u"é");
           })
        << "ééé" << 3;
    QTest::addRow("a copied line into a one-line box")
        << "txtUno" << Act([](QtHostTest& t) { t.paste("txtUno", u"2\n"); }) << "2" << 1;
    // A one-line box keeps what stands before the first line break; the "2" is dropped and not
    // joined to the "1".
    QTest::addRow("lines into a one-line box")
        << "txtUno" << Act([](QtHostTest& t) { t.paste("txtUno", u"1\r\n2"); }) << "1" << 1;
    // Two letters, two places for the break and "c" make five; "d" is cut. All of it comes in as
    // one change.
    QTest::addRow("a paste cut to fit, a line break counting two")
        << "txtDos" << Act([](QtHostTest& t) { t.paste("txtDos", u"ab\ncd"); }) << "ab\r\nc" << 1;
    // Three breaks would need six places. Two fit and make four, and the fifth stays free, since
    // half a break cannot be put in.
    QTest::addRow("line separators count two") << "txtDos" << Act([](QtHostTest& t) {
      t.paste("txtDos", u"\u2028\u2028\u2028");
    }) << "\r\n\r\n" << 1;
    QTest::addRow("a paragraph separator is a line break")
        << "txtTres" << Act([](QtHostTest& t) { t.paste("txtTres", u"a\u2029b"); }) << "a\r\nb"
        << 1;
    QTest::addRow("a no-break space stays")
        << "txtTres" << Act([](QtHostTest& t) { t.paste("txtTres", u"a\u00a0b"); }) << "a\u00a0b"
        << 1;
    // A copy may be cut, because its source keeps the text anyway: "xyz" of "xyzw" goes in.
    QTest::addRow("a copy dropped, cut to fit") << "txtDos" << Act([](QtHostTest& t) {
      t.type("txtDos", "ab");
      QCOMPARE(t.drop("txtDos", "xyzw", Qt::CopyAction), Qt::CopyAction);
    }) << "abxyz" << 3;
    // Two and three make exactly five. The answer stays a move, so the source may take its text
    // out.
    QTest::addRow("a move from another box that fits") << "txtDos" << Act([](QtHostTest& t) {
      t.type("txtDos", "ab");
      QCOMPARE(t.drop("txtDos", "xyz", Qt::MoveAction), Qt::MoveAction);
    }) << "abxyz" << 3;
    // Three and three exceed five. A cut move would lose letters, so nothing goes in and the
    // answer becomes a copy; the three changes are the typing's.
    QTest::addRow("a move from another box that does not fit: the source keeps it")
        << "txtDos" << Act([](QtHostTest& t) {
             t.type("txtDos", "abc");
             QCOMPARE(t.drop("txtDos", "xyz", Qt::MoveAction), Qt::CopyAction);
           })
        << "abc" << 3;
    QTest::addRow("a move into a one-line box that does not fit")
        << "txtUno" << Act([](QtHostTest& t) {
             t.type("txtUno", "a");
             QCOMPARE(t.drop("txtUno", "xyz", Qt::MoveAction), Qt::CopyAction);
           })
        << "a" << 1;
    // Five changes from typing and one for the whole block. Taking out "AB" leaves "CDE", and
    // putting it back at 3 gives "CDEAB", so the full box does not pass its limit on the way.
    QTest::addRow("a move within a full box, as Qt makes it") << "txtDos" << Act([](QtHostTest& t) {
      t.type("txtDos", "ABCDE");
      // One edit block: the selection taken out, then put in further along.
      auto* dos = t.widget<QPlainTextEdit>("txtDos");
      QTextCursor cursor(dos->document());
      cursor.beginEditBlock();
      cursor.setPosition(0);
      cursor.setPosition(2, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      cursor.setPosition(3);
      cursor.insertText(QStringLiteral("AB"));
      cursor.endEditBlock();
    }) << "CDEAB" << 6;
    // Only what stands reaches the widget, as a step of its own: undo takes back the paste only.
    QTest::addRow("a cut paste undone, one line") << "txtUno" << Act([](QtHostTest& t) {
      t.type("txtUno", "a");
      t.paste("txtUno", u"xyz");
      QCOMPARE(t.shown_text("txtUno"), QStringLiteral("axy"));
      QTest::keySequence(t.widget<QWidget>("txtUno"), QKeySequence::Undo);
    }) << "a" << 3;
    QTest::addRow("a cut paste undone, multi-line") << "txtDos" << Act([](QtHostTest& t) {
      t.type("txtDos", "ab");
      t.paste("txtDos", u"\nxyz");
      QCOMPARE(t.shown_text("txtDos"), QStringLiteral("ab\r\nx"));
      QTest::keySequence(t.widget<QWidget>("txtDos"), QKeySequence::Undo);
    }) << "ab" << 4;
    // Nothing of the paste fits, so it leaves no step behind, and undo takes back the typing, all
    // three letters at once: three changes and one more.
    QTest::addRow("a paste into a full one-line box") << "txtUno" << Act([](QtHostTest& t) {
      t.type("txtUno", "abc");
      t.paste("txtUno", u"xyz");
      QTest::keySequence(t.widget<QWidget>("txtUno"), QKeySequence::Undo);
    }) << "" << 4;
    // Eight keys and the deletion make nine changes. Undo would bring back eight letters where
    // four are allowed, so it is refused and raises none.
    QTest::addRow("undo past a lowered limit, one line") << "txtUno" << Act([](QtHostTest& t) {
      t.form->text_box("txtUno").set_max_length(0);
      t.type("txtUno", "abcdefgh");
      QTest::keyClick(t.widget<QWidget>("txtUno"), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(t.widget<QWidget>("txtUno"), Qt::Key_Delete);
      t.form->text_box("txtUno").set_max_length(4);
      QTest::keySequence(t.widget<QWidget>("txtUno"), QKeySequence::Undo);
    }) << "" << 9;
    QTest::addRow("undo past a lowered limit, multi-line") << "txtDos" << Act([](QtHostTest& t) {
      t.form->text_box("txtDos").set_max_length(0);
      t.paste("txtDos", u"abcdefghij");
      QTest::keyClick(t.widget<QWidget>("txtDos"), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(t.widget<QWidget>("txtDos"), Qt::Key_Delete);
      t.form->text_box("txtDos").set_max_length(4);
      QTest::keySequence(t.widget<QWidget>("txtDos"), QKeySequence::Undo);
    }) << "" << 2;
    // The paste, its undo and the last redo are the three changes; the redo tried under the limit
    // of 4 adds none.
    QTest::addRow("redo past a lowered limit") << "txtDos" << Act([](QtHostTest& t) {
      t.form->text_box("txtDos").set_max_length(0);
      t.paste("txtDos", u"abcdefghij");
      QTest::keySequence(t.widget<QWidget>("txtDos"), QKeySequence::Undo);
      t.form->text_box("txtDos").set_max_length(4);
      QTest::keySequence(t.widget<QWidget>("txtDos"), QKeySequence::Redo);
      // The refused redo is still there to try once the limit allows it.
      t.form->text_box("txtDos").set_max_length(0);
      QTest::keySequence(t.widget<QWidget>("txtDos"), QKeySequence::Redo);
    }) << "abcdefghij" << 3;
    // A select-all paste over a box past a lowered limit: all of the clipboard's text came in,
    // also where it begins with the box's own. Undos past the limit are refused and leave the
    // history as it was: a later undo back to four characters stands.
    QTest::addRow("a select-all paste over a lowered limit") << "txtDos" << Act([](QtHostTest& t) {
      auto* dos = t.widget<QWidget>("txtDos");
      TextBox& box = t.form->text_box("txtDos");
      box.set_max_length(0);
      t.type("txtDos", "abcdefghij");
      QTest::keySequence(dos, QKeySequence::SelectAll);
      QTest::keySequence(dos, QKeySequence::Copy);
      box.set_max_length(4);
      QTest::keySequence(dos, QKeySequence::SelectAll);
      QTest::keySequence(dos, QKeySequence::Paste);
      QCOMPARE(t.shown_text("txtDos"), QStringLiteral("abcd"));
      box.set_max_length(0);
      t.type("txtDos", "efghij");
      box.set_max_length(4);
      QApplication::clipboard()->setText(QStringLiteral("abcdefghijklm"));
      QTest::keySequence(dos, QKeySequence::SelectAll);
      QTest::keySequence(dos, QKeySequence::Paste);
      QCOMPARE(t.shown_text("txtDos"), QStringLiteral("abcd"));
      for (int i = 0; i < 2; ++i) {
        QTest::keySequence(dos, QKeySequence::Undo);
        QCOMPARE(t.shown_text("txtDos"), QStringLiteral("abcd"));
      }
      // Gives the history a step whose undo fits: from "abc" back to "abcd", four letters under a
      // limit of 4.
      QTest::keyClick(dos, Qt::Key_Backspace);
      QCOMPARE(t.shown_text("txtDos"), QStringLiteral("abc"));
      QTest::keySequence(dos, QKeySequence::Undo);
    }) << "abcd" << 20;
    // The ten letters selected give up their places before the paste is measured, so four of the
    // eight z's fit although the box stood past its limit. Ten keys and one paste make eleven.
    QTest::addRow("a select-all paste of other letters over a lowered limit")
        << "txtDos" << Act([](QtHostTest& t) {
             t.form->text_box("txtDos").set_max_length(0);
             t.type("txtDos", "abcdefghij");
             t.form->text_box("txtDos").set_max_length(4);
             QApplication::clipboard()->setText(QStringLiteral("zzzzzzzz"));
             auto* dos = t.widget<QWidget>("txtDos");
             QTest::keySequence(dos, QKeySequence::SelectAll);
             QTest::keySequence(dos, QKeySequence::Paste);
           })
        << "zzzz" << 11;
    QTest::addRow("a select-all paste over a lowered limit, one line")
        << "txtUno" << Act([](QtHostTest& t) {
             t.form->text_box("txtUno").set_max_length(0);
             t.type("txtUno", "abcdef");
             t.form->text_box("txtUno").set_max_length(3);
             QApplication::clipboard()->setText(QStringLiteral("abcdefgh"));
             auto* uno = t.widget<QWidget>("txtUno");
             QTest::keySequence(uno, QKeySequence::SelectAll);
             QTest::keySequence(uno, QKeySequence::Paste);
           })
        << "abc" << 7;
    // The model's history, the same steps on every host: typing goes back in one step, a caret
    // moved in the middle of it ends the step.
    QTest::addRow("a caret moved away and back ends the typing step, one line")
        << "txtUno" << Act([](QtHostTest& t) {
             auto* uno = t.widget<QWidget>("txtUno");
             t.type("txtUno", "ab");
             QTest::keyClick(uno, Qt::Key_Left);
             QTest::keyClick(uno, Qt::Key_Right);
             QTest::keyClicks(uno, QStringLiteral("c"));
             QTest::keySequence(uno, QKeySequence::Undo);
           })
        << "ab" << 4;
    // Three steps: "ab", "X" and "cd". Five keys, two undos and the redo by Ctrl+Y make the eight
    // changes.
    QTest::addRow("a caret move ends the typing step, multi-line")
        << "txtTres" << Act([](QtHostTest& t) {
             auto* tres = t.widget<QWidget>("txtTres");
             t.type("txtTres", "ab");
             QTest::keyClick(tres, Qt::Key_Left);
             QTest::keyClicks(tres, QStringLiteral("X"));
             QTest::keyClick(tres, Qt::Key_End);
             QTest::keyClicks(tres, QStringLiteral("cd"));
             QTest::keySequence(tres, QKeySequence::Undo);
             QCOMPARE(t.shown_text("txtTres"), QStringLiteral("aXb"));
             QTest::keySequence(tres, QKeySequence::Undo);
             QCOMPARE(t.shown_text("txtTres"), QStringLiteral("ab"));
             QTest::keyClick(tres, Qt::Key_Y, Qt::ControlModifier);
           })
        << "aXb" << 8;
    // Redo is disabled until something has been undone. The menu's undo empties the box in one
    // change, and its redo fills it again in another.
    QTest::addRow("undo and redo from the context menu, one line")
        << "txtUno" << Act([](QtHostTest& t) {
             t.type("txtUno", "ab");
             QVERIFY(!t.from_menu("txtUno", "redo"));
             QVERIFY(t.from_menu("txtUno", "undo"));
             QCOMPARE(t.shown_text("txtUno"), QString());
             QVERIFY(t.from_menu("txtUno", "redo"));
           })
        << "ab" << 4;
    // The paste is a step apart from the typing before it, so undo leaves "ab". Once it is redone
    // nothing is left to redo, and the action is disabled again.
    QTest::addRow("undo and redo from the context menu, multi-line")
        << "txtTres" << Act([](QtHostTest& t) {
             t.type("txtTres", "ab");
             t.paste("txtTres", u"cd");
             QVERIFY(t.from_menu("txtTres", "undo"));
             QCOMPARE(t.shown_text("txtTres"), QStringLiteral("ab"));
             QVERIFY(t.from_menu("txtTres", "redo"));
             QVERIFY(!t.from_menu("txtTres", "redo"));
           })
        << "abcd" << 5;
    // Text set by the program counts as a change but cannot be undone, and the typing before it
    // cannot either: undo leaves "xyz".
    QTest::addRow("undo after the program's own set") << "txtTres" << Act([](QtHostTest& t) {
      t.type("txtTres", "abc");
      t.form->text_box("txtTres").set_text(u"xyz");
      QTest::keySequence(t.widget<QWidget>("txtTres"), QKeySequence::Undo);
    }) << "xyz" << 4;
    // The edits are sent straight to the box's widget while the message box is open, so it is the
    // host that has to turn them away: no text and no Change. The click returns only after the
    // message box closes, which keeps `seen` alive long enough.
    QTest::addRow("edits while a box is open") << "txtDos" << Act([](QtHostTest& t) {
      QString seen;
      t.on_a = [&t] { t.form->message_box(u"ABIERTO"); };
      QTimer::singleShot(0, [&t, &seen] {
        t.type("txtDos", "ab");
        t.paste("txtDos", u"cd");
        t.compose("txtDos", u"é");
        close_next_box(&seen);
      });
      QTest::mouseClick(t.widget<QPushButton>("cmdA"), Qt::LeftButton);
      QCOMPARE(seen, QStringLiteral("ABIERTO|Aceptar"));
    }) << "" << 0;
  }

  void every_path_keeps_the_box_rules() {
    QFETCH(const QString, box);
    QFETCH(const std::function<void(QtHostTest&)>, act);
    QFETCH(const QString, held);
    QFETCH(const int, changed);
    // A check that fails inside `act` leaves only `act`; the checks below still run on what it
    // left behind.
    act(*this);
    const std::string name = box.toStdString();
    const TextBox& model = form->text_box(name);
    QCOMPARE(strings::to_qstring(model.text()), held);
    QCOMPARE(shown_text(name), held);
    // The limit is read after `act`, which may have changed it; 0 means none, and then there is
    // nothing to hold.
    if (model.max_length() > 0) QVERIFY(model.text().size() <= std::size_t(model.max_length()));
    // A box that raised no Change has no entry yet, and the lookup makes one with 0, as the row
    // with the open message box expects.
    QCOMPARE(changes[name], changed);
  }

  // The history is the model's: the widgets hold none that a long paste or a long deletion
  // would fill (QLineEdit's keeps a command a character, 32 MB for a 1 MB paste).
  void the_widgets_hold_no_history_of_their_own() {
    // Lifts the limit of 3, so that the paste goes in whole and a history kept by the widget would
    // have something to show.
    form->text_box("txtUno").set_max_length(0);
    auto* uno = widget<QLineEdit>("txtUno");
    auto* tres = widget<QPlainTextEdit>("txtTres");
    QVERIFY(!tres->document()->isUndoRedoEnabled());
    paste("txtUno", u"abcdefghij");
    QVERIFY(!uno->isUndoAvailable());
    type("txtUno", "xy");
    QTest::keySequence(uno, QKeySequence::SelectAll);
    QTest::keyClick(uno, Qt::Key_Delete);
    QVERIFY(!uno->isUndoAvailable());
    // The model's history still has all of it.
    QTest::keySequence(uno, QKeySequence::Undo);
    // One undo brings back all twelve letters, because deleting the selection was a single step.
    QCOMPARE(uno->text(), QStringLiteral("abcdefghijxy"));
  }

  // Tab passes from box to box, also out of a multi-line one, which would otherwise take it as a
  // character. Frame, label and timer are passed over. With cmdB disabled, Tab goes from cmdA
  // round to txtUno, and Backtab goes the same way back.
  void tab_follows_the_table() {
    QCOMPARE(form->focus()->name(), std::string("txtUno"));
    QTest::keyClick(widget<QLineEdit>("txtUno"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("txtDos"));
    QTest::keyClick(widget<QPlainTextEdit>("txtDos"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("txtTres"));
    QTest::keyClick(widget<QPlainTextEdit>("txtTres"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("cmdA"));
    // The model's focus moves at once; the widget's may follow later, so it is waited for.
    QTRY_VERIFY(widget<QPushButton>("cmdA")->hasFocus());
    form->button("cmdB").set_enabled(false);
    QTest::keyClick(widget<QPushButton>("cmdA"), Qt::Key_Tab);
    QCOMPARE(form->focus()->name(), std::string("txtUno"));
    QTest::keyClick(widget<QLineEdit>("txtUno"), Qt::Key_Backtab);
    QCOMPARE(form->focus()->name(), std::string("cmdA"));
  }

  void a_button_reached_by_tab_shows_its_focus() {
    auto* a = widget<QPushButton>("cmdA");
    // Taken while txtUno has the focus. Three Tabs then lead to the button, and any difference in
    // the picture is the focus being drawn.
    const QImage unfocused = a->grab().toImage();
    for (const char* name : {"txtUno", "txtDos", "txtTres"})
      QTest::keyClick(widget<QWidget>(name), Qt::Key_Tab);
    QTRY_VERIFY(a->hasFocus());
    QVERIFY(a->grab().toImage() != unfocused);
  }

  void a_message_box_is_modal_and_spanish() {
    QString seen;
    bool returned = false;
    on_a = [&] {
      form->message_box(u"HOLA");
      returned = true;
    };
    // Has to come before the click, which does not return until the box is closed.
    close_next_box(&seen);
    QTest::mouseClick(widget<QPushButton>("cmdA"), Qt::LeftButton);
    // Already true when the click returns: message_box waited for the answer inside the handler
    // and did not merely open the box.
    QVERIFY(returned);
    QCOMPARE(seen, QStringLiteral("HOLA|Aceptar"));
  }

  void ctrl_w_and_ctrl_q_close_the_window_as_its_title_bar_does() {
    QWidget* window = shown->window();
    // Under a message box neither reaches the window, sent to the box or to the window.
    bool stayed = false;
    on_a = [&] { form->message_box(u"HOLA"); };
    // Runs in the message box's own event loop. If no box appears, the check leaves the lambda and
    // `stayed` remains false, which the test reports afterwards.
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      for (const Qt::Key key : {Qt::Key_W, Qt::Key_Q}) {
        QTest::keyClick(box, key, Qt::ControlModifier);
        QTest::keyClick(widget<QLineEdit>("txtUno"), key, Qt::ControlModifier);
      }
      // Noted here, while the box is still open: a key that closed the box or the window would
      // show now and not after the click on its button.
      stayed = window->isVisible() && QApplication::activeModalWidget() == box;
      box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(widget<QPushButton>("cmdA"), Qt::LeftButton);
    QVERIFY(stayed);
    QVERIFY(window->isVisible());
    // Then each closes it, from whichever control has the focus.
    for (const Qt::Key key : {Qt::Key_W, Qt::Key_Q}) {
      // The first round closes the window, so it has to be shown and active again before the
      // second key is tried.
      shown->show();
      QVERIFY(QTest::qWaitForWindowActive(window));
      widget<QLineEdit>("txtUno")->setFocus();
      QTest::keyClick(widget<QLineEdit>("txtUno"), key, Qt::ControlModifier);
      // The code of a letter key is the letter's own, so the message reads Ctrl+W or Ctrl+Q.
      QVERIFY2(!window->isVisible(), qPrintable(QStringLiteral("Ctrl+%1").arg(QChar(key))));
    }
  }

  void space_and_enter_press_the_focused_button() {
    int presses = 0;
    on_a = [&] { ++presses; };
    form->button("cmdA").set_focus();
    QTRY_VERIFY(widget<QPushButton>("cmdA")->hasFocus());
    QTest::keyClick(widget<QPushButton>("cmdA"), Qt::Key_Space);
    QCOMPARE(presses, 1);
    QTest::keyClick(widget<QPushButton>("cmdA"), Qt::Key_Return);
    QCOMPARE(presses, 2);
    // The keypad's Enter is a key of its own in Qt and has to press the button as Return does.
    QTest::keyClick(widget<QPushButton>("cmdA"), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(presses, 3);
    QCOMPARE(form->focus()->name(), std::string("cmdA"));
    form->button("cmdA").set_enabled(false);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return})
      QTest::keyClick(widget<QPushButton>("cmdA"), key);
    // A disabled button takes neither key: the count stays at the three presses from before.
    QCOMPARE(presses, 3);
    // Enter in a one-line box does nothing.
    QTest::keyClick(widget<QLineEdit>("txtUno"), Qt::Key_Return);
    QCOMPARE(form->text_box("txtUno").text(), Text());
  }

  // Each row gives an action that fails inside a button's handler and the exact text its error box
  // has to show.
  void after_an_error_box_the_window_goes_on_data() {
    QTest::addColumn<std::function<void(Form&)>>("fail");
    QTest::addColumn<QString>("box");
    QTest::addRow("overflow") << std::function<void(Form&)>([](Form&) { raise_overflow(); })
                              << QStringLiteral("Error 6 en tiempo de ejecución:\nDesbordamiento");
    QTest::addRow("focus where it cannot go")
        << std::function<void(Form&)>([](Form& f) {
             f.button("cmdB").set_enabled(false);
             // The focus is asked for on a button disabled just before, which is what raises error
             // 5.
             f.button("cmdB").set_focus();
           })
        << QStringLiteral(
               "Error 5 en tiempo de ejecución:\nLlamada a procedimiento o argumento no válidos");
  }

  void after_an_error_box_the_window_goes_on() {
    QFETCH(const std::function<void(Form&)>, fail);
    QFETCH(const QString, box);
    QString seen;
    on_a = [&] { fail(*form); };
    close_next_box(&seen);
    // The failure happens inside this click. The error must end up in a box, and not pass through
    // Qt's event handling and end the program.
    QTest::mouseClick(widget<QPushButton>("cmdA"), Qt::LeftButton);
    QCOMPARE(seen, box + QStringLiteral("|Aceptar"));
    QVERIFY(shown->window()->isVisible());
    // One letter typed and held by the model shows that input is let in again once the error box
    // is gone.
    QTest::keyClicks(widget<QLineEdit>("txtUno"), QStringLiteral("z"));
    QCOMPARE(form->text_box("txtUno").text(), Text(u"z"));
  }

  void ticks_keep_coming_while_a_box_is_open() {
    int ticks = 0;
    int under_box = 0;
    bool open = false;
    // Called again while its first call still waits in message_box. `open` tells these inner ticks
    // apart: they count and return, and do not open a second box.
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
        // The last thing the first tick does, once its box is closed; the wait below takes it as
        // the sign that the handler is through.
        form->timer("Timer1").set_interval(0);
      }
    };
    QString seen;
    // Leaves the box open for some 200 ms, room for about ten ticks of 20 ms. The test asks for
    // three, which leaves slack for a slow machine.
    close_next_box(&seen, 200);
    form->timer("Timer1").set_interval(20);
    // `seen` is filled just before the box closes and the interval is cleared just after. Waiting
    // for both keeps the locals alive until the handler has finished with them.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && form->timer("Timer1").interval() == 0, 5000);
    QVERIFY2(under_box >= 3, qPrintable(QString::number(under_box)));
  }
};

// Makes the QApplication and runs the slots. The class is declared in a source file and not in a
// header, so its moc output has to be included after it.
QTEST_MAIN(QtHostTest)
#include "qt_host_test.moc"
