/*
 * Shows the known programs in a list and starts the chosen one as a separate process. The
 * constructor fills the list in the order of programs::list(), and start uses the row number to
 * look the program up there again, so the rows must keep that order. Enter, Space and the open
 * button lead to start, which reports success or failure in the status label.
 */
#include "launcher_window.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <forms/qt/icon.hpp>
#include <programs/list.hpp>
#include <utility>

namespace launcher {

namespace {

// Asks for room for every entry whole, so no line is cut and no scroll bar shows at any scale.
class ExerciseList final : public QListWidget {
 public:
  using QListWidget::QListWidget;

  // Adds up the heights of the rows and takes the width of the widest entry, plus the frame on
  // both sides.
  QSize sizeHint() const override {
    // A little slack: text widths in scaled windows round differently from the hint.
    constexpr int kSlack = 4;
    int height = 0;
    for (int row = 0; row < count(); ++row)
      height += sizeHintForRow(row);
    return {sizeHintForColumn(0) + 2 * frameWidth() + kSlack, height + 2 * frameWidth()};
  }
  // With the same size as minimum, a layout does not shrink the list below its full content.
  QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

// Widgets made here have this window as parent, directly or through the layout, and Qt deletes
// them with it.
LauncherWindow::LauncherWindow(QString program_dir, QWidget* parent)
    : QWidget(parent),
      program_dir_(std::move(program_dir)),
      list_(new ExerciseList(this)),
      open_(new QPushButton(QStringLiteral("&Abrir"), this)),
      close_(new QPushButton(QStringLiteral("&Cerrar"), this)),
      status_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Ejercicios"));

  auto* const heading = new QLabel(QStringLiteral("&Elija un ejercicio:"), this);
  // The buddy makes the heading's Alt+E shortcut move the focus to the list.
  heading->setBuddy(list_);

  int number = 0;
  for (const auto& program : programs::list()) {
    ++number;
    const auto name = QString::fromUtf8(program.name);
    const auto summary = QString::fromUtf8(program.summary);
    // An item built with the list as parent appends itself. Name and summary go in through one arg
    // call, so a "%3" inside a name would not be taken for a placeholder.
    auto* const item =
        new QListWidgetItem(QStringLiteral("%1 · %2 — %3").arg(number).arg(name, summary), list_);
    // Screen readers get this plain text in place of the visible line with its dot and dash.
    item->setData(Qt::AccessibleTextRole, QStringLiteral("Ejercicio %1, %2").arg(number).arg(name));
    item->setData(Qt::AccessibleDescriptionRole, summary);
    item->setToolTip(QStringLiteral("Abre %1").arg(name));
    // Each program's icon, carried by this executable (launcher/CMakeLists.txt).
    item->setIcon(forms::qt::icon_from(QStringLiteral(":/icons/") + name));
  }
  list_->setIconSize(QSize(24, 24));
  list_->setAccessibleName(QStringLiteral("Ejercicios"));
  list_->setAccessibleDescription(
      QStringLiteral("Intro o Espacio abre el ejercicio elegido en una ventana propia"));
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Selects an entry at once, so that Enter and the open button work without a first choice.
  list_->setCurrentRow(0);
  // The window sees the list's key presses before the list does; eventFilter relies on this.
  list_->installEventFilter(this);

  open_->setAccessibleName(QStringLiteral("Abrir"));
  open_->setAccessibleDescription(QStringLiteral("Abre el ejercicio elegido"));
  close_->setAccessibleName(QStringLiteral("Cerrar"));
  close_->setAccessibleDescription(QStringLiteral("Cierra esta ventana"));
  status_->setAccessibleName(QStringLiteral("Estado"));
  status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  // Must follow the interaction flags, because setting keyboard selection changes the label's
  // focus policy.
  status_->setFocusPolicy(Qt::NoFocus);

  connect(list_, &QListWidget::itemActivated, this,
          [this](const QListWidgetItem* item) { start(list_->row(item)); });
  connect(open_, &QPushButton::clicked, this, [this] { start(list_->currentRow()); });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  // Escape, and Ctrl+W and Ctrl+Q as in a program's window, close it.
  for (const QKeyCombination keys :
       {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_Q}) {
    auto* const shortcut = new QShortcut(QKeySequence(keys), this);
    connect(shortcut, &QShortcut::activated, this, &QWidget::close);
  }

  auto* const layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(list_);
  auto* const buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  // The stretch gives the status text the spare width and keeps the buttons at the right.
  buttons->addWidget(status_, 1);
  buttons->addWidget(open_);
  buttons->addWidget(close_);

  setTabOrder(list_, open_);
  setTabOrder(open_, close_);
  list_->setFocus();
}

// Returns true once the process has started. A row outside the list, such as -1 when nothing is
// selected, returns false and leaves the status as it was; the other failures explain themselves
// there.
bool LauncherWindow::start(int row) {
  if (row < 0 || row >= list_->count()) return false;
  const auto name = QString::fromUtf8(programs::list()[static_cast<std::size_t>(row)].name);
  const auto path = QDir(program_dir_).filePath(name);
  // Also false for a file that does not exist, so one message covers both.
  if (!QFileInfo(path).isExecutable()) {
    status_->setText(
        QStringLiteral("No se encuentra el programa %1 en %2.").arg(name, program_dir_));
    return false;
  }
  // A detached process goes on running when this window is closed. It gets the program directory
  // as its working directory.
  if (!QProcess::startDetached(path, {}, program_dir_)) {
    status_->setText(QStringLiteral("No se pudo abrir %1.").arg(name));
    return false;
  }
  status_->setText(QStringLiteral("Se ha abierto %1.").arg(name));
  return true;
}

bool LauncherWindow::eventFilter(QObject* watched, QEvent* event) {
  // Space opens the chosen exercise as Enter does, like pressing a button.
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* const key = static_cast<const QKeyEvent*>(event);
    // Space with a modifier, such as Ctrl+Space, still goes to the list.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      start(list_->currentRow());
      // Returning true ends the event here, so the list does not act on the same key press as
      // well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace launcher
