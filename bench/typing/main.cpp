// Typing into a long unbroken line of a multi-line box, on the Qt host offscreen: the cost of a
// key at 1,000, 10,000 and 20,000 characters, the line typed key by key or pasted at once, and
// a bare QPlainTextEdit with the same wrap mode beside it. Prints a Markdown table.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "forms/qt/window.hpp"

namespace {

using namespace forms;
using Clock = std::chrono::steady_clock;

constexpr int kKeys = 200;  // keys timed at each length
constexpr int kLengths[] = {1000, 10000, 20000};

FormTable one_box() {
  FormTable t{.caption = u"Prueba", .width = 6000, .height = 4500};
  t.rows = {
      text_box("txtTexto", "Form1", u"", {150, 150, 5700, 4200}, sans(12), {.multi_line = true})};
  return t;
}

// The unbroken line: letters with no space, as a user holding keys would type.
QString line(int length) {
  QString out;
  out.reserve(length);
  for (int i = 0; i < length; ++i)
    out += QChar(u'a' + i % 26);
  return out;
}

void key(QWidget* w, int i) {
  QTest::keyClick(w, static_cast<char>('a' + i % 26));
}

// The median cost of one key, in ms, each key laid out and painted before the next.
double per_key(QWidget* w, int keys = kKeys) {
  std::vector<double> ms;
  for (int i = 0; i < keys; ++i) {
    const auto start = Clock::now();
    key(w, i);
    w->repaint();
    QApplication::processEvents();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::nth_element(ms.begin(), ms.begin() + keys / 2, ms.end());
  return ms[keys / 2];
}

struct Measured {
  int length;
  double typed, pasted, bare;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<Measured> rows;

  // Typed: one box filled key by key, timed on the way as it passes each length.
  qt::Window typed(one_box(), [](Form&) { return nullptr; });
  typed.show();
  QWidget* box = typed.widget("txtTexto");
  box->setFocus();
  int so_far = 0;
  for (const int length : kLengths) {
    for (; so_far < length; ++so_far)
      key(box, so_far);
    rows.push_back({length, per_key(box), 0, 0});
    so_far += kKeys;
  }

  for (Measured& row : rows) {
    // Pasted: a fresh box, the line pasted at once, then the same keys.
    qt::Window pasted(one_box(), [](Form&) { return nullptr; });
    pasted.show();
    QWidget* w = pasted.widget("txtTexto");
    w->setFocus();
    QApplication::clipboard()->setText(line(row.length));
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    row.pasted = per_key(w);

    // A bare QPlainTextEdit of the same size and wrap mode.
    QPlainTextEdit bare;
    bare.resize(w->size());
    bare.setFont(w->font());
    bare.setWordWrapMode(qobject_cast<QPlainTextEdit*>(w)->wordWrapMode());
    bare.setPlainText(line(row.length));
    bare.moveCursor(QTextCursor::End);
    bare.show();
    bare.setFocus();
    row.bare = per_key(&bare);
  }

  std::printf(
      "| characters on the line | typed: ms a key | pasted: ms a key | bare QPlainTextEdit: ms a "
      "key |\n");
  std::printf("|---:|---:|---:|---:|\n");
  for (const Measured& row : rows)
    std::printf("| %d | %.2f | %.2f | %.2f |\n", row.length, row.typed, row.pasted, row.bare);
  const double flat = rows.back().typed / rows.front().typed;
  std::printf("\nTyped at %d against %d characters: %.1f×.\n", rows.back().length,
              rows.front().length, flat);
  return 0;
}
