#include "web_host.hpp"

#include <QJsonValue>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace forms::web {

namespace {

constexpr double kTwipsPerPixel = 15.0;
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kDefaultPoints = 7.5;  // the run time's default face, 10 px
// Exactly representable in a JSON number.
constexpr double kMaxSeq = 9007199254740991.0;

int pixels(int twips) {
  return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

QString to_qstring(const Text& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

Text from_qstring(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

QString kind_name(Kind kind) {
  switch (kind) {
    case Kind::Frame:
      return QStringLiteral("frame");
    case Kind::Label:
      return QStringLiteral("label");
    case Kind::TextBox:
      return QStringLiteral("textbox");
    case Kind::CommandButton:
      return QStringLiteral("button");
    case Kind::Timer:
      return QStringLiteral("timer");
  }
  return {};
}

QJsonObject font_of(const Font& font) {
  // The faces the desktop draws with: the default is a narrow face, "Sans Serif" a grotesque
  // of the same metrics, "Arial Black" a true heavy face.
  QString face = QStringLiteral("sans");
  double points = font.points;
  if (font.family.empty()) {
    face = QStringLiteral("narrow");
    points = kDefaultPoints;
  } else if (font.family == "Arial Black") {
    face = QStringLiteral("black");
  }
  return {{"face", face},
          {"size", static_cast<int>(std::lround(points * kPixelsPerPoint))},
          {"weight", font.weight},
          {"italic", font.italic},
          {"underline", font.underline}};
}

struct Rect {
  int left, top, right, bottom;
};

// Where a control stands in the window, in pixels.
Rect window_rect(const Control& control) {
  int left = 0;
  int top = 0;
  for (const Control* c = control.container(); c != nullptr; c = c->container()) {
    left += pixels(c->row().place.left);
    top += pixels(c->row().place.top);
  }
  const Place& p = control.row().place;
  left += pixels(p.left);
  top += pixels(p.top);
  return {left, top, left + pixels(p.width), top + pixels(p.height)};
}

// The label that names a text box for a screen reader, as on the desktop: the nearest on its
// line to the left, else the nearest above. Dashed leaders say nothing, so they are passed over.
const Label* label_for(const Form& form, const Control& box) {
  const auto says_something = [](const Label& label) {
    return std::any_of(label.caption().begin(), label.caption().end(),
                       [](char16_t c) { return c != u'-' && c != u' '; });
  };
  const Rect at = window_rect(box);
  const Label* best = nullptr;
  int best_distance = INT_MAX;
  for (const auto& other : form.controls()) {
    if (other->kind() != Kind::Label) continue;
    const auto& label = static_cast<const Label&>(*other);
    if (!says_something(label)) continue;
    const Rect l = window_rect(label);
    const bool same_line = l.top < at.bottom && l.bottom > at.top;
    int distance = INT_MAX;
    if (same_line && l.left < at.left) {
      distance = at.left - l.right;
    } else if (l.bottom <= at.top + 2 && l.left < at.right) {
      distance = 10000 + at.top - l.bottom;  // a line above counts after the same line
    }
    if (distance < best_distance) {
      best_distance = distance;
      best = &label;
    }
  }
  return best;
}

QString caption_of(const Control& control) {
  switch (control.kind()) {
    case Kind::Label:
      return to_qstring(static_cast<const Label&>(control).caption());
    case Kind::Frame:
      return to_qstring(static_cast<const Frame&>(control).caption());
    case Kind::CommandButton:
      return to_qstring(static_cast<const CommandButton&>(control).caption());
    default:
      return {};
  }
}

QJsonValue name_or_null(const Control* control) {
  if (control == nullptr) return QJsonValue::Null;
  return QString::fromStdString(control->full_name());
}

}  // namespace

QString to_page_text(const Text& text) {
  QString out = to_qstring(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

Text from_page_text(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return from_qstring(out);
}

WebHost::WebHost(Send send, Wait wait) : send_(std::move(send)), wait_(std::move(wait)) {}

WebHost::~WebHost() {
  for (auto& [model, timer] : timers_)
    timer->disconnect(this);
}

void WebHost::build(Form& form, const std::string& program) {
  form_ = &form;
  QJsonArray controls;
  for (const auto& control : form.controls()) {
    if (control->kind() == Kind::Timer) {
      auto* model = static_cast<Timer*>(control.get());
      auto timer = std::make_unique<QTimer>();
      timer->setTimerType(Qt::PreciseTimer);
      // Queued, so that the next tick can come while this one waits in a message box.
      connect(timer.get(), &QTimer::timeout, this, [this, model] {
        QMetaObject::invokeMethod(
            this,
            [this, model] {
              form_->deliver_tick(*model);
              flush();
            },
            Qt::QueuedConnection);
      });
      if (model->running()) timer->start(model->interval());
      timers_[model] = std::move(timer);
      continue;
    }
    const Row& row = control->row();
    QJsonObject c{{"name", QString::fromStdString(control->full_name())},
                  {"kind", kind_name(control->kind())},
                  {"container", name_or_null(control->container())},
                  {"left", pixels(row.place.left)},
                  {"top", pixels(row.place.top)},
                  {"width", pixels(row.place.width)},
                  {"height", pixels(row.place.height)},
                  {"font", font_of(row.font)},
                  {"align", row.other.alignment},
                  {"autosize", row.other.auto_size},
                  {"visible", control->visible()},
                  {"enabled", control->enabled()}};
    if (control->kind() == Kind::TextBox) {
      const auto& box = static_cast<const TextBox&>(*control);
      c.insert("text", to_page_text(box.text()));
      c.insert("multiline", box.multi_line());
      c.insert("maxlength", static_cast<int>(box.max_length()));
      c.insert("label", name_or_null(label_for(form, box)));
      shown_[&box] = box.text();
    } else {
      c.insert("caption", caption_of(*control));
    }
    controls.append(c);
  }
  pending_ = {};
  send_({{"kind", "form"},
         {"program", QString::fromStdString(program)},
         {"caption", to_qstring(form.caption())},
         {"width", pixels(form.table().width)},
         {"height", pixels(form.table().height)},
         {"controls", controls},
         {"focus", name_or_null(form.focus())}});
}

void WebHost::queue(QJsonObject op) {
  pending_.append(op);
}

void WebHost::queue_focus() {
  queue({{"op", "focus"}, {"control", name_or_null(form_->focus())}});
}

void WebHost::flush() {
  if (pending_.isEmpty()) return;
  send_({{"kind", "update"}, {"ack", ack_}, {"changes", pending_}});
  pending_ = {};
}

void WebHost::changed(const Control& control, Property property) {
  if (form_ == nullptr) return;
  const QString name = QString::fromStdString(control.full_name());
  switch (property) {
    case Property::Caption:
      queue({{"op", "caption"}, {"control", name}, {"value", caption_of(control)}});
      break;
    case Property::Text: {
      const auto& box = static_cast<const TextBox&>(control);
      Text& shown = shown_[&box];
      if (shown == box.text()) break;
      shown = box.text();
      queue({{"op", "text"}, {"control", name}, {"value", to_page_text(box.text())}});
      break;
    }
    case Property::Visible:
      queue({{"op", "visible"}, {"control", name}, {"value", control.visible()}});
      break;
    case Property::Enabled:
      queue({{"op", "enabled"}, {"control", name}, {"value", control.enabled()}});
      break;
    case Property::MaxLength:
      queue({{"op", "maxlength"},
             {"control", name},
             {"value", static_cast<int>(static_cast<const TextBox&>(control).max_length())}});
      break;
  }
}

void WebHost::focus_changed(const Control* /*control*/) {
  if (form_ != nullptr) queue_focus();
}

void WebHost::timer_changed(Timer& timer) {
  const auto it = timers_.find(&timer);
  if (it == timers_.end()) return;
  if (timer.running()) {
    it->second->start(timer.interval());
  } else {
    it->second->stop();
  }
}

void WebHost::show_box(const QString& message, int error) {
  const int id = next_box_++;
  boxes_.push_back(id);
  flush();  // the page shows the window as it is when the box opens
  send_({{"kind", "box"}, {"box", id}, {"message", message}, {"error", error}});
  wait_([this, id] { return closed_box_ == id; });
  boxes_.pop_back();
}

void WebHost::message_box(const Text& message) {
  show_box(to_qstring(message), 0);
}

void WebHost::report_error(const RuntimeError& error) {
  show_box(QString::fromStdString(error_message(error)), error.number());
}

Control& WebHost::control_named(const QJsonObject& message) const {
  const QJsonValue name = message.value(QLatin1String("control"));
  if (!name.isString()) throw ProtocolError("falta el nombre del control");
  Control* control = form_->find(name.toString().toStdString());
  if (control == nullptr || control->kind() == Kind::Timer) {
    throw ProtocolError("no existe el control " + name.toString().left(64).toStdString());
  }
  return *control;
}

void WebHost::receive(const QJsonObject& message) {
  // Every action is numbered; each update says the last one it answers, so the page can tell
  // an answer it has already moved past.
  const QJsonValue seq = message.value(QLatin1String("seq"));
  const double number = seq.toDouble(-1);
  if (!seq.isDouble() || number < 0 || number > kMaxSeq || number != std::floor(number)) {
    throw ProtocolError("falta el número de orden del mensaje");
  }
  ack_ = static_cast<qint64>(number);
  const QString kind = message.value(QLatin1String("kind")).toString();
  if (kind == QLatin1String("edit")) {
    Control& control = control_named(message);
    const QJsonValue text = message.value(QLatin1String("text"));
    if (control.kind() != Kind::TextBox || !text.isString()) {
      throw ProtocolError("una edición necesita un cuadro de texto y un texto");
    }
    const bool paste = message.value(QLatin1String("origin")).toString() == QLatin1String("paste");
    edit(static_cast<TextBox&>(control), text.toString(), paste);
  } else if (kind == QLatin1String("press")) {
    Control& control = control_named(message);
    if (control.kind() != Kind::CommandButton) throw ProtocolError("solo se pulsa un botón");
    press(static_cast<CommandButton&>(control));
  } else if (kind == QLatin1String("focus")) {
    Control& control = control_named(message);
    if (!form_->user_focus(control)) queue_focus();
  } else if (kind == QLatin1String("tab")) {
    const QJsonValue forward = message.value(QLatin1String("forward"));
    if (!forward.isBool()) throw ProtocolError("falta la dirección del tabulador");
    form_->tab(forward.toBool());
    // The page moved the focus ahead of the answer: confirm or correct it.
    queue_focus();
  } else if (kind == QLatin1String("close")) {
    const QJsonValue box = message.value(QLatin1String("box"));
    if (!box.isDouble()) throw ProtocolError("falta el número del cuadro");
    // Only the innermost box can be closed; a late close of one already gone is ignored.
    if (!boxes_.empty() && box.toInt() == boxes_.back()) closed_box_ = boxes_.back();
  } else {
    throw ProtocolError("mensaje desconocido: " + kind.left(32).toStdString());
  }
  flush();
}

void WebHost::edit(TextBox& box, const QString& text, bool paste) {
  Text wanted = from_page_text(text);
  shown_[&box] = wanted;
  if (form_->focus() != &box && !form_->user_focus(box)) {
    reconcile(&box);
    return;
  }
  if (form_->modal()) {
    reconcile(&box);
    return;
  }
  // A one-line box takes the first line; MaxLength refuses a key that does not fit and cuts a
  // paste to fit, a line break whole or not at all.
  if (!box.multi_line()) {
    const auto end = wanted.find_first_of(u"\r\n");
    if (end != Text::npos) wanted.resize(end);
  }
  const auto limit = static_cast<std::size_t>(box.max_length());
  if (limit > 0 && wanted.size() > limit && wanted.size() > box.text().size()) {
    if (!paste) {
      reconcile(&box);
      return;
    }
    wanted.resize(std::max(limit, box.text().size()));
    if (wanted.size() > box.text().size() && wanted.back() == u'\r') wanted.pop_back();
  }
  form_->deliver([&box, &wanted] { box.set_text(wanted); });
  reconcile(&box);
}

void WebHost::press(CommandButton& button) {
  if (!form_->user_focus(button)) {
    queue_focus();
    return;
  }
  form_->deliver([&button] { button.set_value(true); });
}

void WebHost::reconcile(TextBox* box) {
  if (box == nullptr) return;
  Text& shown = shown_[box];
  if (shown == box->text()) return;
  shown = box->text();
  queue({{"op", "text"},
         {"control", QString::fromStdString(box->full_name())},
         {"value", to_page_text(box->text())}});
}

}  // namespace forms::web
