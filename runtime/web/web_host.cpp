#include "web_host.hpp"

#include <QJsonValue>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "forms/strings/strings.hpp"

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

QString caption_of(const Control& control) {
  const auto* captioned = dynamic_cast<const Captioned*>(&control);
  return captioned != nullptr ? strings::to_qstring(captioned->caption()) : QString();
}

EditOrigin origin_named(const QString& origin) {
  if (origin == QLatin1String("typed")) return EditOrigin::Typed;
  if (origin == QLatin1String("composed")) return EditOrigin::Composed;
  if (origin == QLatin1String("pasted")) return EditOrigin::Pasted;
  if (origin == QLatin1String("undone")) return EditOrigin::Undone;
  if (origin == QLatin1String("other")) return EditOrigin::Other;
  throw ProtocolError("una edición de origen desconocido");
}

// A caret in the model's text (CR LF two) as the page counts it (LF one).
int page_caret(const Text& text, std::size_t caret) {
  int at = 0;
  for (std::size_t i = 0; i < caret && i < text.size(); ++i) {
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ++at;
  }
  return at;
}

QJsonValue name_or_null(const Control* control) {
  if (control == nullptr) return QJsonValue::Null;
  return QString::fromStdString(control->full_name());
}

}  // namespace

WebHost::WebHost(Send send, Wait wait) : send_(std::move(send)), wait_(std::move(wait)) {}

WebHost::~WebHost() {
  for (auto& [model, timer] : timers_)
    timer->disconnect(this);
}

void WebHost::build(Form& form, const std::string& program) {
  form_ = &form;
  program_ = program;
  for (Timer* model : form.timers()) {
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
  }
  send_(form_message(program));
}

QJsonObject WebHost::form_message(const std::string& program) {
  // In tab order, which is the table's: a frame comes before what it holds. Every property as it
  // stands now, so that the same message serves the opening and a resume.
  QJsonArray controls;
  for (const Control* control : form_->controls()) {
    const Place& place = control->place();
    const WebView& view = views_.of(*control);
    QJsonObject c{{"name", QString::fromStdString(control->full_name())},
                  {"kind", view.kind},
                  {"container", name_or_null(control->container())},
                  {"left", pixels(place.left)},
                  {"top", pixels(place.top)},
                  {"width", pixels(place.width)},
                  {"height", pixels(place.height)},
                  {"font", font_of(control->font())},
                  {"visible", control->visible()},
                  {"enabled", control->enabled()}};
    view.describe(*control, c);
    if (const auto* box = dynamic_cast<const TextBox*>(control)) shown_[box] = box->text();
    controls.append(c);
  }
  pending_ = {};
  return {{"type", "form"},
          {"program", QString::fromStdString(program)},
          {"caption", strings::to_qstring(form_->caption())},
          {"width", pixels(form_->table().width)},
          {"height", pixels(form_->table().height)},
          {"controls", controls},
          {"focus", name_or_null(form_->focus())}};
}

void WebHost::resume() {
  if (form_ == nullptr) throw ProtocolError("no hay sesión que retomar");
  // The page comes back knowing nothing: the last action taken, the window as it stands, and
  // the boxes open over it, innermost last.
  send_({{"type", "resumed"}, {"ack", ack_}});
  send_(form_message(program_));
  for (const OpenBox& box : boxes_)
    send_(box_message(box));
}

QJsonObject WebHost::box_message(const OpenBox& box) {
  return {{"type", "box"}, {"box", box.id}, {"message", box.message}, {"error", box.error}};
}

void WebHost::queue(QJsonObject op) {
  pending_.append(op);
}

void WebHost::queue_focus() {
  queue({{"op", "focus"}, {"control", name_or_null(form_->focus())}});
}

void WebHost::flush() {
  if (pending_.isEmpty()) return;
  send_({{"type", "update"}, {"ack", ack_}, {"changes", pending_}});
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
      queue({{"op", "text"}, {"control", name}, {"value", strings::to_lf_text(box.text())}});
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
  boxes_.push_back({id, message, error});
  flush();  // the page shows the window as it is when the box opens
  send_(box_message(boxes_.back()));
  wait_([this, id] { return closed_box_ == id; });
  boxes_.pop_back();
}

void WebHost::message_box(const Text& message) {
  show_box(strings::to_qstring(message), 0);
}

void WebHost::report_error(const RuntimeError& error) {
  show_box(QString::fromStdString(error_message(error)), error.number());
}

Control& WebHost::control_named(const QJsonObject& message) const {
  const QJsonValue name = message.value(QLatin1String("control"));
  if (!name.isString()) throw ProtocolError("falta el nombre del control");
  Control* control = form_->find(name.toString().toStdString());
  if (control == nullptr) {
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
  // An action resent after a resume that the session had already taken is taken once.
  if (static_cast<qint64>(number) <= ack_ && ack_ > 0) return;
  ack_ = static_cast<qint64>(number);
  const QString type = message.value(QLatin1String("type")).toString();
  if (type == QLatin1String("edit")) {
    auto* box = dynamic_cast<TextBox*>(&control_named(message));
    const QJsonValue text = message.value(QLatin1String("text"));
    const QJsonValue origin = message.value(QLatin1String("origin"));
    if (box == nullptr || !text.isString() || !origin.isString()) {
      throw ProtocolError("una edición necesita un cuadro de texto, un texto y su origen");
    }
    edit(*box, text.toString(), origin_named(origin.toString()));
  } else if (type == QLatin1String("press")) {
    auto* button = dynamic_cast<CommandButton*>(&control_named(message));
    if (button == nullptr) throw ProtocolError("solo se pulsa un botón");
    if (!form_->user_press(*button)) queue_focus();
  } else if (type == QLatin1String("focus")) {
    if (!form_->user_focus(control_named(message))) queue_focus();
  } else if (type == QLatin1String("tab")) {
    const QJsonValue forward = message.value(QLatin1String("forward"));
    if (!forward.isBool()) throw ProtocolError("falta la dirección del tabulador");
    form_->tab(forward.toBool() ? Direction::Forward : Direction::Backward);
    // The page moved the focus ahead of the answer: confirm or correct it.
    queue_focus();
  } else if (type == QLatin1String("close")) {
    const QJsonValue box = message.value(QLatin1String("box"));
    if (!box.isDouble()) throw ProtocolError("falta el número del cuadro");
    // Only the innermost box can be closed; a late close of one already gone is ignored.
    if (!boxes_.empty() && box.toDouble() == boxes_.back().id) closed_box_ = boxes_.back().id;
  } else {
    throw ProtocolError("mensaje desconocido: " + type.left(32).toStdString());
  }
  flush();
}

void WebHost::edit(TextBox& box, const QString& text, EditOrigin origin) {
  const Text proposed = strings::from_lf_text(text);
  shown_[&box] = proposed;
  // The page types into the box it shows focused; the model may not have it there yet.
  if (form_->focus() != &box && !form_->user_focus(box)) {
    reconcile(box, std::nullopt);
    return;
  }
  const EditResult result = form_->user_edit(box, {proposed, origin});
  reconcile(box, result.caret);
}

void WebHost::reconcile(const TextBox& box, std::optional<std::size_t> caret) {
  Text& shown = shown_[&box];
  if (shown == box.text()) return;
  shown = box.text();
  QJsonObject op{{"op", "text"},
                 {"control", QString::fromStdString(box.full_name())},
                 {"value", strings::to_lf_text(box.text())}};
  if (caret) op.insert("caret", page_caret(box.text(), *caret));
  queue(op);
}

}  // namespace forms::web
