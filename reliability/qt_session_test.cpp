// On the Qt host, offscreen: a scripted session of every program, run under LeakSanitizer in
// the sanitizer build, and a 1 MB paste that must not hold the window up. After every step each
// widget must show what its control holds in the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <programs/programs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "forms/qt/text.hpp"
#include "forms/qt/window.hpp"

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
  if (const auto* line = qobject_cast<const QLineEdit*>(w)) return qt::from_qstring(line->text());
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
    return qt::from_widget_text(edit->toPlainText());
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
      if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        // No limit: the widget must take a 1 MB paste whole.
        const bool keeps = box.max_length() > 0 ? line->maxLength() == box.max_length()
                                                : line->maxLength() > (1 << 21);
        if (!keeps) {
          out << name << ": widget limit " << line->maxLength() << ", model " << box.max_length()
              << "\n";
        }
      }
    } else if (const auto* captioned = dynamic_cast<const Label*>(control)) {
      const Label& label = *captioned;
      const auto* l = qobject_cast<const QLabel*>(w);
      if (l == nullptr || l->text() != qt::visible_caption(label.caption())) {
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

class QtSession : public ::testing::TestWithParam<programs::Program> {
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
TEST_P(QtSession, RunsAScriptedSessionCleanly) {
  const programs::Program& p = GetParam();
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
TEST_P(QtSession, TakesA1MBPasteWithoutFreezing) {
  const programs::Program& p = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Programs, QtSession,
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
