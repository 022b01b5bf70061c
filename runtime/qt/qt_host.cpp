#include "qt_host.hpp"

#include "accessibility.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace forms::qt {

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// The run time's default font, where a row names none.
constexpr double kDefaultPoints = 7.5;  // 10 px

int pixels(int twips) {
  return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

int twips(int pixels) {
  return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

Qt::Alignment alignment_for(Alignment alignment) {
  switch (alignment) {
    case Alignment::Left:
      break;
    case Alignment::Right:
      return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Center:
      return Qt::AlignHCenter | Qt::AlignTop;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

// A multi-line box that keeps MaxLength on typing and paste, a line break counting two.
class BoxEdit final : public QPlainTextEdit {
  static constexpr qsizetype kLongText = 10000;

 public:
  BoxEdit(const TextBox& box, QWidget* parent) : QPlainTextEdit(parent), box_(box) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
  }

  // Breaking lines at word boundaries costs time that grows with the square of a line's
  // length: a long text wraps anywhere, so a 1 MB paste is laid out in a moment.
  void wrap_for(qsizetype length) {
    const auto mode =
        length > kLongText ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString typed = event->text();
    const bool inserts = enter || (!typed.isEmpty() && typed.at(0).isPrint());
    const std::int64_t left = room();  // -1: no limit
    if (inserts && left >= 0 && left < (enter ? 2 : typed.size())) {
      QApplication::beep();
      return;
    }
    if (enter) {
      // Shift+Enter would insert a line separator; every line break is a plain one.
      textCursor().insertText(QStringLiteral("\n"));
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

  void insertFromMimeData(const QMimeData* source) override {
    const QString text = to_widget_text(box_.fit_paste(from_qstring(source->text()), selected()));
    if (text.isEmpty()) return;
    wrap_for(toPlainText().size() + text.size());
    textCursor().insertText(text);
  }

 private:
  // The selection's length as the model counts it: a line break is two.
  std::int64_t selected() const {
    const QString text = textCursor().selectedText();
    std::int64_t length = text.size();
    for (const QChar c : text) {
      if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) ++length;
    }
    return length;
  }
  std::int64_t room() const { return box_.room(selected()); }

  const TextBox& box_;
};

}  // namespace

QString to_qstring(const Text& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

Text from_qstring(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

QString to_widget_text(const Text& text) {
  QString out = to_qstring(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

Text from_widget_text(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return from_qstring(out);
}

QString visible_caption(const Text& caption) {
  QString out = to_qstring(caption);
  out.replace(QChar(u'\r'), QChar(0x240D));
  out.replace(QChar(u'\n'), QChar(0x240A));
  return out;
}

QFont font_for(const Font& font) {
  QFont f;
  double points = font.points;
  if (font.family.empty()) {
    // The default face: narrow enough that the dashed leaders fit their labels.
    f.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Sans Serif")});
    points = kDefaultPoints;
  } else if (font.family == "Sans Serif") {
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
  } else if (font.family == "Arial Black") {
    // A true heavy face; Lato has Black and Black Italic.
    f.setFamilies(
        {QStringLiteral("Arial Black"), QStringLiteral("Lato"), QStringLiteral("Sans Serif")});
  } else {
    f.setFamilies({QString::fromStdString(font.family), QStringLiteral("Sans Serif")});
  }
  f.setPixelSize(static_cast<int>(std::lround(points * kPixelsPerPoint)));
  f.setWeight(static_cast<QFont::Weight>(font.weight));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  return f;
}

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
    widget->disconnect(this);
  for (const auto& [model, timer] : timers_)
    timer->disconnect(this);
  controls_.clear();
  widgets_.clear();
  timers_.clear();
  window_.reset();
}

QWidget* QtHost::widget(const Control& control) const {
  const auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second.data();
}

Control* QtHost::control(const QWidget* widget) const {
  const auto it = controls_.find(widget);
  return it == controls_.end() ? nullptr : it->second;
}

void QtHost::build(Form& form) {
  form_ = &form;
  window_ = std::make_unique<QWidget>();
  window_->setWindowTitle(to_qstring(form.caption()));
  window_->setFixedSize(pixels(form.table().width), pixels(form.table().height));
  window_->setAttribute(Qt::WA_DeleteOnClose, false);

  for (Timer* model : form.timers()) {
    auto* timer = new QTimer(window_.get());
    timer->setTimerType(Qt::PreciseTimer);
    // Queued, so that the next tick can come while this one waits in a message box.
    connect(timer, &QTimer::timeout, this, [this, model] {
      QMetaObject::invokeMethod(
          this,
          [this, model] {
            trace(*model, TimerEvent::Tick);
            deliver([this, model] { form_->deliver_tick(*model); });
          },
          Qt::QueuedConnection);
    });
    timers_[model] = timer;
  }
  QWidget* previous = nullptr;
  for (Control* control : form.controls()) {
    QWidget* parent =
        control->container() != nullptr ? widget(*control->container()) : window_.get();
    QWidget* w = make_widget(*control, parent);
    widgets_[control] = w;
    controls_[w] = control;
    place(*control);
    if (!control->visible()) w->hide();
    w->setEnabled(control->enabled());
    if (w->focusPolicy() != Qt::NoFocus) {
      w->installEventFilter(this);
      if (previous != nullptr) QWidget::setTabOrder(previous, w);
      previous = w;
    }
  }
  for (const auto& [model, timer] : timers_) {
    if (model->running()) {
      timer->start(model->interval());
      trace(*model, TimerEvent::Start);
    }
  }
  name_boxes();
}

void QtHost::name_boxes() {
  // A screen reader names a text box by the label the model says stands before it.
  for (const Control* control : form_->controls()) {
    const auto* text_box = dynamic_cast<const TextBox*>(control);
    const Label* named_by = text_box != nullptr ? text_box->named_by() : nullptr;
    if (named_by == nullptr) continue;
    auto* label = static_cast<QLabel*>(widget(*named_by));
    label->setBuddy(widget(*text_box));
    widget(*text_box)->setAccessibleName(label->text());
  }
}

QWidget* QtHost::make_widget(Control& control, QWidget* parent) {
  QWidget* w = nullptr;
  if (const auto* frame = dynamic_cast<const Frame*>(&control)) {
    w = new FrameView(to_qstring(frame->caption()), parent);
  } else if (const auto* label_model = dynamic_cast<const Label*>(&control)) {
    {
      const auto& label = *label_model;
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      l->setAlignment(alignment_for(label.alignment()));
      // A fixed-size label breaks its caption into lines; an AutoSize one grows instead.
      l->setWordWrap(!label.auto_size());
      l->setText(visible_caption(label.caption()));
      w = l;
    }
  } else if (auto* box_model = dynamic_cast<TextBox*>(&control)) {
    {
      auto& box = *box_model;
      if (box.multi_line()) {
        auto* edit = new BoxEdit(box, parent);
        edit->setPlainText(to_widget_text(box.text()));
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, &box] {
          if (!syncing_) user_edited(box, from_widget_text(edit->toPlainText()));
        });
        w = edit;
      } else {
        auto* edit = new QLineEdit(parent);
        edit->setText(to_qstring(box.text()));
        edit->setMaxLength(box.max_length() > 0 ? box.max_length() : INT_MAX);
        // textChanged, not textEdited: an assistive tool's edit counts as the user's too.
        connect(edit, &QLineEdit::textChanged, this, [this, &box](const QString& text) {
          if (!syncing_) user_edited(box, from_qstring(text));
        });
        w = edit;
      }
    }
  } else if (auto* button_model = dynamic_cast<CommandButton*>(&control)) {
    {
      const auto& button = *button_model;
      auto* b = new QPushButton(to_qstring(button.caption()), parent);
      b->setAutoDefault(false);
      b->setFocusPolicy(Qt::StrongFocus);
      connect(b, &QPushButton::clicked, this, [this, button_model] { pressed(*button_model); });
      w = b;
    }
  } else {
    throw std::logic_error("no view for " + control.full_name());
  }
  w->setObjectName(QString::fromStdString(control.full_name()));
  w->setFont(font_for(control.font()));
  return w;
}

void QtHost::place(const Control& control) {
  QWidget* w = widget(control);
  const Place& p = control.place();
  QSize size(pixels(p.width), pixels(p.height));
  if (const auto* model = dynamic_cast<const Label*>(&control)) {
    const auto* label = static_cast<QLabel*>(w);
    const QSize text = QFontMetrics(label->font()).size(0, label->text());
    const Place grown = model->size_for({0, 0, twips(text.width()), twips(text.height())});
    size = QSize(pixels(grown.width), pixels(grown.height));
  }
  w->setGeometry(pixels(p.left), pixels(p.top), size.width(), size.height());
  fit_caption(control);
}

void QtHost::fit_caption(const Control& control) {
  // Where the face is a little wider than the table allows, narrow it rather than clip the
  // caption. A control that lies outside the window is never seen, so it is left alone.
  QWidget* w = widget(control);
  if (!w->geometry().intersects(w->parentWidget()->rect())) return;
  // How much narrower the face must be for the caption to fit: 1 when it fits as it is.
  const auto shrink = [&control, w](const QFont& font) -> double {
    const QFontMetrics metrics(font);
    if (const auto* button = qobject_cast<QPushButton*>(w)) {
      const int need = metrics.horizontalAdvance(button->text()) + 8;
      return need <= w->width() ? 1.0 : static_cast<double>(w->width() - 8) / (need - 8);
    }
    const auto* label = qobject_cast<QLabel*>(w);
    const auto* model = dynamic_cast<const Label*>(&control);
    if (label == nullptr || model == nullptr || model->auto_size() || label->text().isEmpty())
      return 1.0;
    const QRect need = metrics.boundingRect(QRect(0, 0, w->width(), 100000),
                                            Qt::TextWordWrap | label->alignment(), label->text());
    if (need.width() <= w->width() && need.height() <= w->height()) return 1.0;
    return std::min(static_cast<double>(w->width()) / need.width(),
                    std::sqrt(static_cast<double>(w->height()) / need.height()));
  };
  // Each stretch tried loads a face of its own at start-up, so guess it from the overflow and
  // step down only if the guess falls short.
  QFont font = font_for(control.font());
  constexpr int kNarrowest = 70;
  const auto stretch_of = [](const QFont& f) { return f.stretch() > 0 ? f.stretch() : 100; };
  for (double ratio = shrink(font); ratio < 1.0 && stretch_of(font) > kNarrowest;
       ratio = shrink(font)) {
    const int current = stretch_of(font);
    font.setStretch(std::max(kNarrowest, std::min(current - 1, static_cast<int>(current * ratio))));
  }
  if (font != w->font()) w->setFont(font);
}

void QtHost::changed(const Control& control, Property property) {
  QWidget* w = widget(control);
  if (w == nullptr) return;
  const bool was_syncing = syncing_;
  syncing_ = true;
  switch (property) {
    case Property::Caption: {
      const Text& caption = static_cast<const Captioned&>(control).caption();
      if (auto* label = qobject_cast<QLabel*>(w)) label->setText(visible_caption(caption));
      if (auto* button = qobject_cast<QPushButton*>(w)) button->setText(to_qstring(caption));
      place(control);
      break;
    }
    case Property::Text:
      if (delivering_ == 0) {
        sync_text(control);
      } else if (std::find(unsynced_.begin(), unsynced_.end(), &control) == unsynced_.end()) {
        unsynced_.push_back(&control);
      }
      break;
    case Property::Visible:
      w->setVisible(control.visible());
      break;
    case Property::Enabled:
      w->setEnabled(control.enabled());
      break;
    case Property::MaxLength:
      if (auto* line = qobject_cast<QLineEdit*>(w)) {
        const auto max = static_cast<const TextBox&>(control).max_length();
        line->setMaxLength(max > 0 ? max : INT_MAX);
      }
      break;
  }
  syncing_ = was_syncing;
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
  const auto it = timers_.find(&timer);
  if (it == timers_.end()) return;
  if (timer.running()) {
    it->second->start(timer.interval());
    trace(timer, TimerEvent::Start);
  } else {
    it->second->stop();
  }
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

void QtHost::sync_text(const Control& control) {
  QWidget* w = widget(control);
  const auto& box = static_cast<const TextBox&>(control);
  const bool was_syncing = std::exchange(syncing_, true);
  if (auto* edit = dynamic_cast<BoxEdit*>(w)) {
    if (from_widget_text(edit->toPlainText()) != box.text()) {
      const QString text = to_widget_text(box.text());
      edit->wrap_for(text.size());
      edit->setPlainText(text);
    }
  } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
    if (from_qstring(line->text()) != box.text()) line->setText(to_qstring(box.text()));
  }
  syncing_ = was_syncing;
}

void QtHost::sync_texts() {
  for (const Control* box : std::exchange(unsynced_, {}))
    sync_text(*box);
}

void QtHost::deliver(const std::function<void()>& action) {
  ++delivering_;
  struct Leave {
    QtHost& host;
    ~Leave() {
      if (--host.delivering_ == 0) host.sync_texts();
    }
  } leave{*this};
  action();
}

void QtHost::message_box(const Text& message) {
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                  to_qstring(message), QMessageBox::Ok, window_.get());
  run_box(box);
}

void QtHost::run_box(QMessageBox& box) {
  // The box stands over the window as the handler has left it so far, and what comes while it
  // is open (a tick) is mirrored at once, not when the handler that opened it ends.
  sync_texts();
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

void QtHost::user_edited(TextBox& box, const Text& text) {
  deliver([this, &box, &text] {
    const EditResult result = form_->user_edit(box, {text, EditOrigin::Other});
    if (result.text != text) changed(box, Property::Text);
  });
}

void QtHost::pressed(CommandButton& button) {
  deliver([this, &button] { form_->user_press(button); });
}

bool QtHost::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  Control* model = w != nullptr ? control(w) : nullptr;
  if (model == nullptr || form_ == nullptr) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
      // The model's tab order holds, not Qt's focus chain.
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

Window::Window(FormTable table, const Binder& bind)
    : form_(std::make_unique<Form>(std::move(table), host_)), program_(bind(*form_)) {
  host_.build(*form_);
  host_.deliver([this] { form_->start(); });
}

QWidget* Window::widget(std::string_view full_name) const {
  const Control* control = form_->find(full_name);
  return control != nullptr ? host_.widget(*control) : nullptr;
}

void Window::show() {
  window()->show();
  window()->activateWindow();
}

}  // namespace forms::qt
