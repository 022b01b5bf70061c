// A bare Qt Widgets window shaped like one of the programs: the same inner size and the
// same number of plain widgets of each kind, with Qt's defaults and nothing else. It is
// what the programs' start-up, memory and idle cost are measured against.
//
//   bench-baseline NAME                      the window of NAME's shape
//   bench-baseline NAME --ticks FILE MS      and a timer of MS, each tick appended to FILE

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <forms/headless/headless_host.hpp>
#include <programs/programs.hpp>

namespace {

// Counts per kind, read off the program's form table. Sizes are the window's inner area in
// twips. The hidden ones are those not shown once the program has loaded (uno's results frame
// with what it holds, the buttons pressed only by code).
struct Shape {
  int width = 0;
  int height = 0;
  int frames = 0;
  int labels = 0;
  int lines = 0;        // one-line text boxes
  int multi_lines = 0;  // multi-line text boxes
  int buttons = 0;
  int hidden_frames = 0;
  int hidden_labels = 0;
  int hidden_buttons = 0;
};

Shape shape_of(const forms::ProgramEntry& program) {
  const forms::FormTable table = program.table();
  forms::headless::HeadlessHost host(table, program.bind);
  Shape shape{.width = table.width, .height = table.height};
  for (const forms::Control* control : host.form().controls()) {
    const bool hidden = !host.visible(control->full_name());
    if (dynamic_cast<const forms::Frame*>(control) != nullptr) {
      ++shape.frames;
      shape.hidden_frames += hidden ? 1 : 0;
    } else if (dynamic_cast<const forms::Label*>(control) != nullptr) {
      ++shape.labels;
      shape.hidden_labels += hidden ? 1 : 0;
    } else if (const auto* box = dynamic_cast<const forms::TextBox*>(control)) {
      ++(box->multi_line() ? shape.multi_lines : shape.lines);
    } else if (dynamic_cast<const forms::CommandButton*>(control) != nullptr) {
      ++shape.buttons;
      shape.hidden_buttons += hidden ? 1 : 0;
    }
  }
  return shape;
}

double monotonic_ms() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(now).count();
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Lays the widgets out on an even grid over the window; the frames first, under the rest.
void build(QWidget& window, const Shape& shape) {
  std::vector<QWidget*> made;
  const auto add = [&made](int count, int hidden, const auto& make) {
    for (int i = 0; i < count; ++i) {
      QWidget* w = make(i);
      if (i >= count - hidden) w->hide();
      made.push_back(w);
    }
  };
  add(shape.frames, shape.hidden_frames, [&window](int) {
    auto* frame = new QFrame(&window);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
  });
  add(shape.labels, shape.hidden_labels,
      [&window](int i) { return new QLabel(QStringLiteral("Etiqueta %1").arg(i + 1), &window); });
  add(shape.lines, 0, [&window](int) { return new QLineEdit(&window); });
  add(shape.multi_lines, 0, [&window](int) { return new QPlainTextEdit(&window); });
  add(shape.buttons, shape.hidden_buttons,
      [&window](int i) { return new QPushButton(QStringLiteral("Boton %1").arg(i + 1), &window); });

  const int count = static_cast<int>(made.size());
  const int w = window.width();
  const int h = window.height();
  const int columns =
      std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) * w / h))));
  const int rows = (count + columns - 1) / columns;
  const int cell_w = w / columns;
  const int cell_h = h / std::max(1, rows);
  for (int i = 0; i < count; ++i) {
    made[i]->setGeometry((i % columns) * cell_w, (i / columns) * cell_h, cell_w - 2, cell_h - 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  const forms::ProgramEntry* program =
      args.size() >= 2 ? programs::find(args.at(1).toStdString()) : nullptr;
  const bool ticks = args.size() == 5 && args.at(2) == QStringLiteral("--ticks");
  if (program == nullptr || (args.size() != 2 && !ticks)) {
    std::fputs("usage: bench-baseline NAME [--ticks FILE MS]; NAME is one of:", stderr);
    for (const auto& p : programs::all())
      std::fprintf(stderr, " %.*s", int(p.name.size()), p.name.data());
    std::fputc('\n', stderr);
    return 2;
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("base ") + args.at(1));
  const Shape shape = shape_of(*program);
  window.setFixedSize(forms::pixels(shape.width), forms::pixels(shape.height));
  build(window, shape);
  window.show();
  // As a desktop would: the window active, its first box holding the focus.
  window.activateWindow();

  File trace;
  QTimer timer;
  if (ticks) {
    trace.reset(std::fopen(args.at(3).toLocal8Bit().constData(), "a"));
    const int interval = args.at(4).toInt();
    if (trace == nullptr || interval <= 0) {
      std::fputs("bench-baseline: cannot write the trace, or the interval is not positive\n",
                 stderr);
      return 2;
    }
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&trace] {
      std::fprintf(trace.get(), "tick Timer %.3f\n", monotonic_ms());
      std::fflush(trace.get());
    });
    std::fprintf(trace.get(), "start Timer %d %.3f\n", interval, monotonic_ms());
    std::fflush(trace.get());
    timer.start(interval);
  }
  return QApplication::exec();
}
