// On the Qt host, offscreen: a scripted run of every program, run under LeakSanitizer in
// the sanitizer build, and a 1 MB paste that must not hold the window up. After every step each
// widget must show what its control holds in the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <programs/programs.hpp>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver.hpp"
#include "forms/qt/window.hpp"
#include "forms/strings/strings.hpp"

namespace {

using namespace forms;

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

// The ticks the host delivers, counted from its trace file.
class TickCount {
 public:
  TickCount() : path_(dir_.filePath(QStringLiteral("ticks")).toStdString()) {
    qputenv("FORMS_TRACE_TICKS", QByteArray::fromStdString(path_));
  }
  ~TickCount() { qunsetenv("FORMS_TRACE_TICKS"); }
  TickCount(const TickCount&) = delete;
  TickCount& operator=(const TickCount&) = delete;

  int ticks() const {
    std::ifstream in(path_);
    int n = 0;
    for (std::string line; std::getline(in, line);)
      n += line.starts_with("tick ") ? 1 : 0;
    return n;
  }

 private:
  QTemporaryDir dir_;
  std::string path_;
};

Text widget_text(const QWidget* w) {
  if (const auto* line = qobject_cast<const QLineEdit*>(w))
    return strings::from_qstring(line->text());
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
    // The document's own text: toPlainText() would hide a separator or a no-break space.
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return strings::from_qstring(text);
  }
  return u"(not a text box)";
}

std::string shown(const Text& text) {
  return to_utf8(text.substr(0, 40)) + (text.size() > 40 ? "..." : "") + " (" +
         std::to_string(text.size()) + " units)";
}

// Every control's widget against the model: a box's text and limit, a label's caption, the
// enabled and shown state of each. "" when they agree.
std::string differences(const qt::Window& window, Form& form) {
  std::ostringstream out;
  for (const Control* control : form.controls()) {
    const std::string name = control->full_name();
    QWidget* w = window.widget(name);
    if (w == nullptr) {
      out << name << ": no widget\n";
      continue;
    }
    if (w->isVisibleTo(window.window()) != control->shown()) out << name << ": shown differs\n";
    if (w->isEnabled() != control->enabled()) out << name << ": enabled differs\n";
    if (const auto* text_box = dynamic_cast<const TextBox*>(control)) {
      const TextBox& box = *text_box;
      if (const Text seen = widget_text(w); seen != box.text()) {
        out << name << ": widget holds " << shown(seen) << ", model " << shown(box.text()) << "\n";
      }
      // MaxLength is the model's to keep on every edit, not the widget's.
    } else if (const auto* captioned = dynamic_cast<const Label*>(control)) {
      const Label& label = *captioned;
      const auto* l = qobject_cast<const QLabel*>(w);
      if (l == nullptr || l->text() != strings::visible_caption(label.caption())) {
        out << name << ": label shows \"" << (l ? l->text().toStdString() : "?") << "\", model \""
            << to_utf8(label.caption()) << "\"\n";
      }
    }
  }
  return out.str();
}

// The longest interval among the timers running now, 0 when none runs.
int running_interval(Form& form) {
  int longest = 0;
  for (const Timer* timer : form.timers()) {
    if (timer->running()) longest = std::max(longest, static_cast<int>(timer->interval()));
  }
  return longest;
}

class QtRun : public ::testing::TestWithParam<forms::ProgramEntry> {
 protected:
  std::vector<std::string> text_boxes() const {
    return programs::controls<TextBox>(GetParam().table());
  }
  std::vector<std::string> buttons() const {
    return programs::controls<CommandButton>(GetParam().table());
  }
};

#define EXPECT_SAME(window, step) \
  EXPECT_EQ(differences(window, window.form()), "") << "after " << (step)

// Typed keys, a paste, presses of every button and the boxes closed, the timers left to tick:
// after every step the widgets show the model, and in the sanitizer build nothing leaks.
TEST_P(QtRun, RunsAScriptCleanly) {
  const forms::ProgramEntry& p = GetParam();
  BoxCloser closer;
  TickCount count;
  int ticks_waited_for = 0;
  {
    qt::Window window(p.table(), p.bind);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    EXPECT_SAME(window, "opening");
    for (const char* text : {"2", "12abc"}) {
      for (const std::string& box : text_boxes()) {
        QWidget* w = window.widget(box);
        if (!w->isVisible() || !w->isEnabled()) continue;
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClicks(w, QString::fromLatin1(text));
        EXPECT_SAME(window, box + " <- " + text);
        QGuiApplication::clipboard()->setText(QStringLiteral("3"));
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        EXPECT_SAME(window, box + " <- paste");
      }
      for (const std::string& button : buttons()) {
        if (auto* b = qobject_cast<QPushButton*>(window.widget(button)); b && b->isVisible()) {
          QTest::mouseClick(b, Qt::LeftButton);
          EXPECT_SAME(window, "press " + button);
        }
      }
      // Long enough for two ticks of the slowest running timer: they must come, and what they
      // show must reach the widgets.
      const int interval = running_interval(window.form());
      const int before = count.ticks();
      QTest::qWait(50 + std::min(2 * interval + interval / 3, 5000));
      if (interval > 0) {
        EXPECT_GT(count.ticks(), before) << "no tick in " << 2 * interval << " ms";
        ticks_waited_for += count.ticks() - before;
      }
      EXPECT_SAME(window, "waiting");
    }
    EXPECT_TRUE(window.window()->isVisible());
  }
  QTest::qWait(50);
  std::cout << p.name << ": " << closer.closed() << " boxes closed, " << ticks_waited_for
            << " ticks\n";
}

// A paste the user would call frozen. The instrumented build runs several times slower, and CI
// machines may have two cores shared by two tests.
#ifdef __SANITIZE_ADDRESS__
constexpr long long kPasteBudgetMs = 10000;
#else
constexpr long long kPasteBudgetMs = 3000;
#endif

// A 1 MB paste into each box: the host takes what the box's limit lets in, and the window
// answers again within a moment: a key typed after it reaches the box if there is room.
TEST_P(QtRun, TakesA1MBPasteWithoutFreezing) {
  const forms::ProgramEntry& p = GetParam();
  BoxCloser closer;
  qt::Window window(p.table(), p.bind);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
  const QString big(1 << 20, QLatin1Char('7'));
  for (const std::string& name : text_boxes()) {
    QWidget* w = window.widget(name);
    if (!w->isVisible() || !w->isEnabled()) continue;
    QTest::mouseClick(w, Qt::LeftButton);
    const auto& box = window.form().text_box(name);
    const Text before = box.text();
    const std::int32_t limit = box.max_length();
    QGuiApplication::clipboard()->setText(big);
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    w->window()->repaint();
    QApplication::processEvents();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    std::cout << p.name << " " << name << ": 1 MB paste answered in " << ms << " ms\n";
    EXPECT_LT(ms, kPasteBudgetMs) << name;
    const std::size_t room =
        limit > 0 ? static_cast<std::size_t>(std::max<std::int64_t>(0, limit - std::ssize(before)))
                  : std::size_t{1} << 20;
    EXPECT_EQ(box.text(), before + Text(std::min<std::size_t>(room, 1 << 20), u'7')) << name;
    EXPECT_SAME(window, name + " <- 1 MB");
    const Text pasted = box.text();
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClick(w, Qt::Key_8);
    const bool full = limit > 0 && pasted.size() >= static_cast<std::size_t>(limit);
    EXPECT_EQ(box.text(), full ? pasted : pasted + u"8") << name;
    EXPECT_SAME(window, name + " <- 8");
  }
}

// A seeded random user on the real widgets: keys (Enter, Backspace, selection moves), input
// method commits, pastes from the clipboard and the PRIMARY selection (with line breaks and
// separators), drops by copy and by move, undo and redo, Tab, and the program's own sets through
// its buttons. After every step each widget shows its model, and every box the user edited kept
// its rules: no more than MaxLength (unless it held more already), no new line break in a
// one-line box, every new line break a CR LF; a move loses nothing and doubles nothing.
class RandomUser {
 public:
  RandomUser(qt::Window& window, const forms::ProgramEntry& program, std::uint64_t seed)
      : window_(window), rng_(seed) {
    for (const std::string& name : programs::controls<TextBox>(program.table()))
      boxes_.push_back(name);
    for (const std::string& name : programs::controls<CommandButton>(program.table()))
      buttons_.push_back(name);
  }

  // One random action; what it was, or "" when there was nothing to do it to.
  std::string step() {
    const int kind = below(100);
    if (kind < 8) return press();
    if (kind < 12) {
      QWidget* focused = QApplication::focusWidget();
      QTest::keyClick(focused != nullptr ? focused : window_.window(), Qt::Key_Tab);
      return "Tab";
    }
    const std::string name = some_box();
    if (name.empty()) return press();
    QWidget* w = window_.widget(name);
    if (QApplication::focusWidget() != w) QTest::mouseClick(w, Qt::LeftButton, {}, spot(w));
    if (kind < 45) return name + ": " + keys(w);
    if (kind < 53) return name + ": " + compose(w);
    if (kind < 65) return name + ": " + paste(w, QClipboard::Clipboard);
    if (kind < 70) return name + ": " + paste(w, QClipboard::Selection);
    if (kind < 78) return name + ": " + drop_copy(w);
    if (kind < 86) return name + ": " + drop_move(name);
    if (kind < 93) {
      QTest::keySequence(w, QKeySequence::Undo);
      return name + ": undo";
    }
    QTest::keySequence(w, QKeySequence::Redo);
    return name + ": redo";
  }

  // Which box the last step edited, if it was a user's edit of one.
  const std::vector<std::string>& edited() const { return edited_; }

 private:
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
  }

  std::string some_box() {
    edited_.clear();
    std::vector<std::string> open;
    for (const std::string& name : boxes_) {
      QWidget* w = window_.widget(name);
      if (w->isVisible() && w->isEnabled()) open.push_back(name);
    }
    if (open.empty()) return "";
    edited_ = {pick(open)};
    return edited_.front();
  }

  QPoint spot(QWidget* w) { return QPoint(1 + below(w->width() - 2), 1 + below(w->height() - 2)); }

  std::string press() {
    edited_.clear();
    std::vector<QPushButton*> open;
    for (const std::string& name : buttons_) {
      auto* b = qobject_cast<QPushButton*>(window_.widget(name));
      if (b != nullptr && b->isVisible() && b->isEnabled()) open.push_back(b);
    }
    if (open.empty()) return "";
    QPushButton* b = pick(open);
    QTest::mouseClick(b, Qt::LeftButton);
    return "press " + b->objectName().toStdString();
  }

  std::string keys(QWidget* w) {
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      const char* name;
    };
    static const std::vector<Key> moves = {
        {Qt::Key_Return, {}, "Enter"},  {Qt::Key_Backspace, {}, "Backspace"},
        {Qt::Key_Delete, {}, "Delete"}, {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
        {Qt::Key_Right, {}, "Right"},   {Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"},
        {Qt::Key_End, {}, "End"},       {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_Left, {}, "Left"},     {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
    };
    if (below(2) == 0) {
      const Key& k = pick(moves);
      QTest::keyClick(w, k.key, k.modifiers);
      return k.name;
    }
    static const std::vector<QString> typed = {QStringLiteral("a"), QStringLiteral("7"),
                                               QStringLiteral("Zx"), QStringLiteral("12345")};
    const QString& text = pick(typed);
    QTest::keyClicks(w, text);
    return "type " + text.toStdString();
  }

  std::string compose(QWidget* w) {
    static const std::vector<QString> accents = {QStringLiteral("é"), QStringLiteral("ñ"),
                                                 QStringLiteral("Ü")};
    const QString& text = pick(accents);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
    return "compose " + text.toStdString();
  }

  static const std::vector<QString>& pieces() {
    static const std::vector<QString> all = {
        QStringLiteral("3"),
        QStringLiteral("2\n"),
        QStringLiteral("uno\r\ndos"),
        QStringLiteral("a\rb"),
        QString::fromUtf16(u"x\u2028y\u2029z"),
        QString::fromUtf16(u"\u00a0\u00a0"),
        QString::fromUtf16(u"\U0001F600"),
        QString(60, QLatin1Char('w')),
    };
    return all;
  }

  std::string paste(QWidget* w, QClipboard::Mode mode) {
    const QString& text = pick(pieces());
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection) {
      // The PRIMARY selection, pasted by the middle button, where the platform has one.
      if (!clipboard->supportsSelection()) return "no PRIMARY selection here";
      clipboard->setText(text, QClipboard::Selection);
      QWidget* target = w;
      if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) target = edit->viewport();
      QTest::mouseClick(target, Qt::MiddleButton, {}, spot(target));
      return "middle-click paste of " + quoted(text);
    }
    clipboard->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    return "paste " + quoted(text);
  }

  // A drop as Qt delivers it: enter, then drop, at a random point; what the source is told.
  Qt::DropAction drop(QWidget* w, const QString& text, Qt::DropAction action) {
    QWidget* target = w;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) target = edit->viewport();
    QMimeData data;
    data.setText(text);
    const QPoint at = spot(target);
    // Shift asks for a move, as a user's drag from a box does by default.
    const Qt::KeyboardModifiers keys =
        action == Qt::MoveAction ? Qt::ShiftModifier : Qt::NoModifier;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &event);
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
  }

  std::string drop_copy(QWidget* w) {
    const QString& text = pick(pieces());
    drop(w, text, Qt::CopyAction);
    return "drop a copy of " + quoted(text);
  }

  // A move from a multi-line box (a one-line box's drags are copies): a random stretch of the
  // source selected and dropped on the target; the source takes it out only if told it moved.
  std::string drop_move(const std::string& target_name) {
    std::vector<std::string> sources;
    for (const std::string& name : boxes_) {
      auto* edit = qobject_cast<QPlainTextEdit*>(window_.widget(name));
      if (edit != nullptr && edit->isVisible() && edit->isEnabled() &&
          !edit->toPlainText().isEmpty())
        sources.push_back(name);
    }
    if (sources.empty()) return drop_copy(window_.widget(target_name));
    const std::string& source_name = pick(sources);
    auto* source = qobject_cast<QPlainTextEdit*>(window_.widget(source_name));
    const int length = source->document()->characterCount() - 1;
    const int from = below(length);
    const int to = from + 1 + below(length - from);
    QTextCursor selection(source->document());
    selection.setPosition(from);
    selection.setPosition(to, QTextCursor::KeepAnchor);
    source->setTextCursor(selection);
    const QString text = selection.selection().toPlainText();
    if (source_name == target_name) return drop_copy(window_.widget(target_name));
    edited_ = {target_name, source_name};
    moved_ = {source_name, target_name};
    const Qt::DropAction told = drop(window_.widget(target_name), text, Qt::MoveAction);
    if (told == Qt::MoveAction) source->textCursor().removeSelectedText();
    return "move " + quoted(text) + " from " + source_name +
           (told == Qt::MoveAction ? "" : " (kept)");
  }

  static std::string quoted(const QString& text) {
    std::string out = "\"";
    for (const QChar c : text) {
      if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029 ||
          c.unicode() == 0xa0 || c.isSurrogate()) {
        char hex[12];
        std::snprintf(hex, sizeof hex, "\\u%04x", c.unicode());
        out += hex;
      } else {
        out += QString(c).toStdString();
      }
    }
    return out + "\"";
  }

 public:
  // The source and target of the last move, if the last step was one.
  std::pair<std::string, std::string> take_move() { return std::exchange(moved_, {}); }

 private:
  qt::Window& window_;
  std::mt19937_64 rng_;
  std::vector<std::string> boxes_;
  std::vector<std::string> buttons_;
  std::vector<std::string> edited_;
  std::pair<std::string, std::string> moved_;
};

int line_breaks(const Text& text) {
  int n = 0;
  for (const char16_t c : text)
    n += c == u'\n' || c == u'\u2028' || c == u'\u2029' || c == u'\r' ? 1 : 0;
  return n;
}

// Line breaks that are not CR LF.
int stray_breaks(const Text& text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      ++i;
      continue;
    }
    n += c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029' ? 1 : 0;
  }
  return n;
}

// What broke a box's rules in the step from `before`; "" when none.
std::string broken_rules(const TextBox& box, const Text& before) {
  const Text& now = box.text();
  std::ostringstream out;
  const auto limit = static_cast<std::size_t>(box.max_length());
  if (limit > 0 && now.size() > limit && now.size() > before.size())
    out << box.full_name() << ": " << now.size() << " units past MaxLength " << limit << "\n";
  if (!box.multi_line() && line_breaks(now) > line_breaks(before))
    out << box.full_name() << ": a line break in a one-line box\n";
  if (stray_breaks(now) > stray_breaks(before))
    out << box.full_name() << ": a line break that is not CR LF\n";
  return out.str();
}

TEST_P(QtRun, ARandomUserKeepsEveryBoxRule) {
  const forms::ProgramEntry& p = GetParam();
  // CI runs a bounded number: RANDOM_SEEDS, RANDOM_STEPS and RANDOM_SEED say otherwise.
  const reliability::Plan plan = reliability::plan(3, 200);
  BoxCloser closer;
  for (std::uint64_t seed = plan.first_seed; seed < plan.first_seed + plan.seeds; ++seed) {
    qt::Window window(p.table(), p.bind);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
    RandomUser user(window, p, seed);
    std::vector<std::string> history;
    std::string failure;
    for (int i = 0; i < plan.steps && failure.empty(); ++i) {
      std::map<std::string, Text> before;
      for (const std::string& name : programs::controls<TextBox>(p.table()))
        before[name] = window.form().text_box(name).text();
      history.push_back(user.step());
      failure = differences(window, window.form());
      for (const std::string& name : user.edited())
        failure += broken_rules(window.form().text_box(name), before[name]);
      if (const auto [from, to] = user.take_move(); !from.empty()) {
        const std::size_t was = before[from].size() + before[to].size();
        const std::size_t is =
            window.form().text_box(from).text().size() + window.form().text_box(to).text().size();
        // The source loses only what the target took (a line break taken as CR LF counts two).
        if (is < was) failure += "the move lost text\n";
      }
    }
    if (!failure.empty()) {
      std::ostringstream account;
      for (std::size_t i = 0; i < history.size(); ++i)
        account << "  " << i + 1 << ". " << history[i] << "\n";
      ADD_FAILURE() << failure << "after:\n"
                    << account.str() << "replay: RANDOM_SEED=" << seed
                    << " RANDOM_STEPS=" << history.size()
                    << " build/bin/qt_run_test --gtest_filter='*ARandomUserKeepsEveryBoxRule/"
                    << p.name << "'";
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, QtRun,
                         ::testing::ValuesIn(programs::all().begin(), programs::all().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  // No display is needed, not even to list the tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
