#include "qt_host.hpp"

#include "accessibility.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QShortcut>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "fonts.hpp"
#include "forms/model/form.hpp"
#include "forms/strings/strings.hpp"
#include "forms/timers/timer_pump.hpp"
#include "view.hpp"

namespace forms::qt {

namespace {

// Qt lays a box's empty text out as the box is made, before the box's own font is set, in the
// application's font and in the one the box takes from its parent. Under the desktop's font that
// loads a face, and the fallbacks for its family, that the window never draws: about a third of
// a millisecond of every start. While the controls are made, the application and the window
// have the first box's own face; message boxes and menus, made later, have the desktop's, and
// the window inherits it again.
class BoxesMadeInTheirFace {
 public:
  BoxesMadeInTheirFace(const Form& form, QWidget& window) {
    for (const Control* control : form.controls()) {
      if (dynamic_cast<const TextBox*>(control) == nullptr) continue;
      const QFont face = font_for(control->font());
      desktop_ = QApplication::font();
      QApplication::setFont(face);
      window_ = &window;
      window.setFont(face);
      return;
    }
  }
  ~BoxesMadeInTheirFace() {
    if (window_ == nullptr) return;
    QApplication::setFont(desktop_);
    window_->setFont(QFont());
  }
  BoxesMadeInTheirFace(const BoxesMadeInTheirFace&) = delete;
  BoxesMadeInTheirFace& operator=(const BoxesMadeInTheirFace&) = delete;

 private:
  QFont desktop_;
  QWidget* window_ = nullptr;  // none where the form has no box
};

}  // namespace

QtHost::QtHost() {
  install_accessibility();
  // Standard buttons read "Aceptar": the programs speak Spanish whatever the desktop's locale.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  if (spanish_.load(QStringLiteral("qtbase_es"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&spanish_);
  }
  if (const QByteArray path = qgetenv("FORMS_TRACE_TICKS"); !path.isEmpty()) {
    trace_.reset(std::fopen(path.constData(), "a"));
  }
}

QtHost::~QtHost() {
  // Nothing a widget says while it is torn down may reach the form, which may be gone already.
  for (const auto& [widget, control] : controls_)
    QObject::disconnect(widget, nullptr, nullptr, nullptr);
  timers_ = nullptr;
  announcer_ = nullptr;
  controls_.clear();
  views_.clear();
  window_.reset();
}

QWidget* QtHost::widget(const Control& control) const {
  const auto it = views_.find(&control);
  return it == views_.end() ? nullptr : it->second->widget();
}

Control* QtHost::control(const QWidget* widget) const {
  const auto it = controls_.find(widget);
  return it == controls_.end() ? nullptr : it->second;
}

void QtHost::build(Form& form) {
  form_ = &form;
  window_ = std::make_unique<QWidget>();
  window_->setWindowTitle(strings::to_qstring(form.caption()));
  window_->setFixedSize(pixels(form.table().width), pixels(form.table().height));
  // A window of fixed size offers no maximise button where the desktop asks the program.
  window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  // Ctrl+W and Ctrl+Q close the window as its title bar's close does. An open message box is
  // modal, so they never reach the window under it.
  for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_Q}) {
    auto* const shortcut = new QShortcut(QKeySequence(keys), window_.get());
    connect(shortcut, &QShortcut::activated, window_.get(), &QWidget::close);
  }

  announcer_ = new Announcer(window_.get());
  timers_ = new timers::TimerPump(
      form,
      [this](Timer& timer) {
        trace(timer, TimerEvent::Tick);
        deliver([this, &timer] { form_->deliver_tick(timer); });
      },
      [this](const Timer& timer) { trace(timer, TimerEvent::Start); }, window_.get());
  QWidget* previous = nullptr;
  const BoxesMadeInTheirFace face(form, *window_);
  for (Control* control : form.controls()) {
    QWidget* parent =
        control->container() != nullptr ? widget(*control->container()) : window_.get();
    View& view = *(views_[control] = kinds_.make(*control, *this, parent));
    QWidget* w = view.widget();
    controls_[w] = control;
    view.show_initial();
    if (w->focusPolicy() != Qt::NoFocus) {
      w->installEventFilter(this);
      if (previous != nullptr) QWidget::setTabOrder(previous, w);
      previous = w;
    }
  }
  timers_->start();
  for (Control* control : form.controls())
    views_.at(control)->join_others();
}

void QtHost::changed(const Control& control, Property property) {
  const auto it = views_.find(&control);
  if (it == views_.end()) return;
  heard_.changed(control, property);
  if (property != Property::Text || delivering_ == 0) {
    it->second->changed(property);
  } else if (std::find(unsynced_.begin(), unsynced_.end(), &control) == unsynced_.end()) {
    unsynced_.push_back(&control);
  }
}

void QtHost::sync_texts() {
  for (const Control* box : std::exchange(unsynced_, {}))
    views_.at(box)->changed(Property::Text);
}

void QtHost::deliver(const std::function<void()>& action) {
  ++delivering_;
  struct Leave {
    QtHost& host;
    ~Leave() {
      if (--host.delivering_ != 0) return;
      host.sync_texts();
      host.announce();
    }
  } leave{*this};
  action();
}

void QtHost::announce() {
  const std::vector<Text> lines = heard_.take();
  // What the window's opening sets is read with the window.
  if (lines.empty() || announcer_ == nullptr || !window_->isVisible()) return;
  QStringList said;
  for (const Text& line : lines)
    said.append(strings::to_qstring(line));
  announcer_->announce(said.join(QStringLiteral(". ")));
}

void QtHost::focus_changed(const Control* control) {
  QWidget* w = control != nullptr ? widget(*control) : nullptr;
  if (w != nullptr) {
    w->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* current = QApplication::focusWidget();
             current != nullptr && current->window() == window_.get()) {
    current->clearFocus();
  }
}

void QtHost::timer_changed(Timer& timer) {
  if (timers_ != nullptr) timers_->changed(timer);
}

// "start NAME INTERVAL MS" or "tick NAME MS", MS on the monotonic clock.
void QtHost::trace(const Timer& timer, TimerEvent event) {
  if (!trace_) return;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  if (event == TimerEvent::Start) {
    std::fprintf(trace_.get(), "start %s %d %.3f\n", timer.full_name().c_str(),
                 static_cast<int>(timer.interval()), ms);
  } else {
    std::fprintf(trace_.get(), "tick %s %.3f\n", timer.full_name().c_str(), ms);
  }
  std::fflush(trace_.get());
}

void QtHost::message_box(const Text& message) {
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                  strings::to_qstring(message), QMessageBox::Ok, window_.get());
  run_box(box);
}

void QtHost::run_box(QMessageBox& box) {
  // The box stands over the window as the handler has left it so far, and what comes while it
  // is open (a tick) is mirrored at once, not when the handler that opened it ends.
  sync_texts();
  announce();
  const int outer = std::exchange(delivering_, 0);
  box.exec();
  delivering_ = outer;
  give_back_activation();
}

void QtHost::give_back_activation() {
  // Without a window manager nothing hands the activation back once a box is closed, and the
  // focus the handler sets next would go unseen.
  if (window_->isVisible()) window_->activateWindow();
}

void QtHost::report_error(const RuntimeError& error) {
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                  QString::fromStdString(error_message(error)), QMessageBox::Ok, window_.get());
  run_box(box);
}

bool QtHost::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  Control* model = w != nullptr ? control(w) : nullptr;
  if (model == nullptr || form_ == nullptr) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
      // The model's tab order holds, not Qt's focus chain. Qt marks a window whose focus moved
      // by key only on its own Tab, and only then does a style draw a button's focus.
      w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
      const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
      deliver([this, back] { form_->tab(back ? Direction::Backward : Direction::Forward); });
      return true;
    }
  } else if (event->type() == QEvent::FocusIn) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::MouseFocusReason) {
      deliver([this, model] { form_->user_focus(*model); });
    } else if (form_->focus() != model && form_->focus() != nullptr) {
      // Qt moved the focus on its own (a widget was disabled): the model decides where it goes.
      QMetaObject::invokeMethod(
          this, [this] { focus_changed(form_->focus()); }, Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace forms::qt
