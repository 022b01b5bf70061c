#include "web_host.hpp"

#include <QJsonValue>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "forms/model/form.hpp"
#include "forms/strings/strings.hpp"
#include "forms/timers/timer_pump.hpp"

namespace forms::web {

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kDefaultPoints = 7.5;  // the run time's default face, 10 px
// Exactly representable in a JSON number.
constexpr double kMaxSeq = 9007199254740991.0;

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

EditOrigin origin_named(const QString& origin) {
  if (origin == QLatin1String("typed")) return EditOrigin::Typed;
  if (origin == QLatin1String("composed")) return EditOrigin::Composed;
  if (origin == QLatin1String("pasted")) return EditOrigin::Pasted;
  if (origin == QLatin1String("other")) return EditOrigin::Other;
  throw ProtocolError("una edición de origen desconocido");
}

QString name_of(const Control& control) {
  return QString::fromStdString(control.full_name());
}

const QString& string_field(const QJsonObject& message, const char* field, QString& out,
                            const char* missing) {
  const QJsonValue value = message.value(QLatin1String(field));
  if (!value.isString()) throw ProtocolError(missing);
  out = value.toString();
  return out;
}

// A caret the page gives in a text it proposes: where the edit ends, in UTF-16 units.
std::optional<std::size_t> caret_field(const QJsonObject& message, const QString& text) {
  const QJsonValue caret = message.value(QLatin1String("caret"));
  if (caret.isUndefined()) return std::nullopt;
  const double at = caret.toDouble(-1);
  if (!caret.isDouble() || at < 0 || at > text.size() || at != std::floor(at)) {
    throw ProtocolError("la posición del cursor no está en el texto");
  }
  return static_cast<std::size_t>(at);
}

}  // namespace

WebHost::WebHost(Send send, Wait wait) : send_(std::move(send)), wait_(std::move(wait)) {}

WebHost::~WebHost() {
  timers_.reset();
}

void WebHost::build(Form& form, const std::string& program) {
  form_ = &form;
  program_ = program;
  timers_ = std::make_unique<timers::TimerPump>(form, [this](Timer& timer) {
    form_->deliver_tick(timer);
    flush();
  });
  timers_->start();
  send_(form_message());
}

QJsonObject WebHost::form_message() {
  // In tab order, which is the table's: a frame comes before what it holds. Every property as it
  // stands now, so that the same message serves the opening and a resume.
  QJsonArray controls;
  shown_.clear();
  for (const Control* control : form_->controls()) {
    const Place& place = control->place();
    const WebKind& kind = kinds_.of(*control);
    QJsonObject c{{"name", name_of(*control)},
                  {"kind", kind.name},
                  {"container", name_or_null(control->container())},
                  {"left", pixels(place.left)},
                  {"top", pixels(place.top)},
                  {"width", pixels(place.width)},
                  {"height", pixels(place.height)},
                  {"font", font_of(control->font())},
                  {"visible", control->visible()},
                  {"enabled", control->enabled()},
                  {"focusable", control->can_take_focus()},
                  {"presses", control->takes_press()}};
    kind.describe(*control, c);
    // The page shows all of it now.
    for (const QString& field :
         {QStringLiteral("text"), QStringLiteral("ahead"), QStringLiteral("maxlength"),
          QStringLiteral("focusable"), QStringLiteral("visible"), QStringLiteral("enabled")}) {
      if (c.contains(field)) shown_[{c.value("name").toString(), field}] = c.value(field);
    }
    controls.append(c);
  }
  pending_ = {};
  said_.clear();
  return {{"type", "form"},
          {"program", QString::fromStdString(program_)},
          {"caption", strings::to_qstring(form_->caption())},
          {"width", pixels(form_->table().width)},
          {"height", pixels(form_->table().height)},
          {"controls", controls},
          {"focus", name_or_null(form_->focus())}};
}

void WebHost::resume() {
  if (form_ == nullptr) throw ProtocolError("no hay sesión que retomar");
  // The page comes back knowing nothing: the last action taken, the window as it stands, and
  // the message boxes open over it, innermost last.
  send_({{"type", "resumed"}, {"ack", ack_}});
  send_(form_message());
  for (const OpenMessageBox& box : message_boxes_)
    send_(box_message(box));
  modal_sent_ = !message_boxes_.empty();
}

QJsonObject WebHost::box_message(const OpenMessageBox& box) {
  return {{"type", "box"}, {"box", box.id}, {"message", box.message}, {"error", box.error}};
}

void WebHost::queue(QJsonObject op) {
  const QString what = op.value("op").toString();
  if (what != QLatin1String("caption") && op.contains("value")) {
    QJsonValue& shown = shown_[{op.value("control").toString(), what}];
    if (shown == op.value("value") && !op.contains("caret")) return;
    shown = op.value("value");
  }
  pending_.append(op);
}

void WebHost::queue_focus() {
  queue({{"op", "focus"}, {"control", name_or_null(form_->focus())}});
}

void WebHost::queue_focusable() {
  if (!focusable_dirty_) return;
  focusable_dirty_ = false;
  for (const Control* control : form_->controls())
    queue({{"op", "focusable"},
           {"control", name_of(*control)},
           {"value", control->can_take_focus()}});
}

void WebHost::flush(bool answer) {
  if (form_ == nullptr) return;
  queue_focusable();
  // A handler that waits in an open message box has not ended: the page holds what the user
  // does next for the message box, not for the window.
  const bool modal = !message_boxes_.empty();
  if (pending_.isEmpty() && !answer && modal == modal_sent_ && said_.empty()) return;
  QJsonObject update{{"type", "update"}, {"ack", ack_}, {"changes", pending_}, {"modal", modal}};
  // In the order a reader goes down the window.
  std::stable_sort(said_.begin(), said_.end(), [](const Control* a, const Control* b) {
    return a->window_place().top < b->window_place().top;
  });
  QStringList lines;
  for (const Control* control : said_) {
    const QString line = kinds_.of(*control).said(*control);
    if (!line.isEmpty() && !lines.contains(line)) lines.append(line);
  }
  if (!lines.isEmpty()) update.insert("say", QJsonArray::fromStringList(lines));
  send_(update);
  modal_sent_ = modal;
  pending_ = {};
  said_.clear();
}

void WebHost::changed(const Control& control, Property property) {
  if (form_ == nullptr) return;
  // Visible and Enabled are every control's; any other property is its kind's own.
  if (property == Property::Visible || property == Property::Enabled) {
    const bool visible = property == Property::Visible;
    queue({{"op", visible ? "visible" : "enabled"},
           {"control", name_of(control)},
           {"value", visible ? control.visible() : control.enabled()}});
    focusable_dirty_ = true;
    return;
  }
  if (property == Property::Caption &&
      std::find(said_.begin(), said_.end(), &control) == said_.end()) {
    said_.push_back(&control);
  }
  if (property == Property::Text) {
    // The user's own edit is answered when it has ended; a program's set starts the text box's
    // history afresh, as it does on the desktop.
    if (&control == editing_) return;
    for (auto& [text_box, history] : histories_) {
      if (text_box == &control) history = {};
    }
    if (typing_ == &control) typing_ = nullptr;
  }
  QJsonArray ops;
  kinds_.of(control).changed(control, property, ops);
  for (const QJsonValue op : ops)
    queue(op.toObject());
}

void WebHost::focus_changed(const Control* /*control*/) {
  if (form_ != nullptr) queue_focus();
}

void WebHost::timer_changed(Timer& timer) {
  if (timers_ != nullptr) timers_->changed(timer);
}

void WebHost::show_message_box(const QString& message, int error) {
  const int id = next_message_box_++;
  message_boxes_.push_back({id, message, error});
  flush(true);  // the page shows the window as it is when the message box opens
  send_(box_message(message_boxes_.back()));
  wait_([this, id] { return closed_message_box_ == id; });
  message_boxes_.pop_back();
}

void WebHost::message_box(const Text& message) {
  show_message_box(strings::to_qstring(message), 0);
}

void WebHost::report_error(const RuntimeError& error) {
  show_message_box(QString::fromStdString(error_message(error)), error.number());
}

Control& WebHost::control_named(const QJsonObject& message, const char* field) const {
  const QJsonValue name = message.value(QLatin1String(field));
  if (!name.isString()) throw ProtocolError("falta el nombre del control");
  Control* control = form_->find(name.toString().toStdString());
  if (control == nullptr) {
    throw ProtocolError("no existe el control " + name.toString().left(64).toStdString());
  }
  return *control;
}

TextBox& WebHost::text_box_named(const QJsonObject& message, const char* field) const {
  auto* text_box = dynamic_cast<TextBox*>(&control_named(message, field));
  if (text_box == nullptr) throw ProtocolError("se edita solo un cuadro de texto");
  return *text_box;
}

void WebHost::receive(const QJsonObject& message) {
  // Every action is numbered; each update says the last one taken, so the page can tell an
  // answer it has already moved past.
  const QJsonValue seq = message.value(QLatin1String("seq"));
  const double number = seq.toDouble(-1);
  if (!seq.isDouble() || number < 0 || number > kMaxSeq || number != std::floor(number)) {
    throw ProtocolError("falta el número de orden del mensaje");
  }
  // An action resent after a resume that the session had already taken is taken once.
  if (static_cast<qint64>(number) <= ack_ && ack_ > 0) return;
  ack_ = static_cast<qint64>(number);
  const QString type = message.value(QLatin1String("type")).toString();
  const TextBox* was_typing = typing_;
  typing_ = nullptr;
  if (type == QLatin1String("edit")) {
    TextBox& text_box = text_box_named(message);
    QString text;
    QString origin;
    string_field(message, "text", text, "una edición necesita un texto y su origen");
    string_field(message, "origin", origin, "una edición necesita un texto y su origen");
    const QJsonValue shown = message.value(QLatin1String("shown"));
    if (!shown.isUndefined() && !shown.isBool()) throw ProtocolError("una edición mostrada o no");
    typing_ = was_typing;
    edit(text_box, {strings::from_qstring(text), origin_named(origin), caret_field(message, text)},
         shown.toBool(true));
  } else if (type == QLatin1String("undo")) {
    const QJsonValue redo = message.value(QLatin1String("redo"));
    if (!redo.isBool()) throw ProtocolError("falta si se deshace o se rehace");
    undo(text_box_named(message), redo.toBool());
  } else if (type == QLatin1String("drop")) {
    drop(message);
  } else if (type == QLatin1String("press")) {
    if (!form_->user_press(control_named(message))) queue_focus();
  } else if (type == QLatin1String("focus")) {
    if (!form_->user_focus(control_named(message))) queue_focus();
  } else if (type == QLatin1String("tab")) {
    const QJsonValue forward = message.value(QLatin1String("forward"));
    if (!forward.isBool()) throw ProtocolError("falta la dirección del tabulador");
    form_->tab(forward.toBool() ? Direction::Forward : Direction::Backward);
    queue_focus();
  } else if (type == QLatin1String("close")) {
    const QJsonValue id = message.value(QLatin1String("box"));
    if (!id.isDouble()) throw ProtocolError("falta el número del cuadro");
    // Only the innermost message box can be closed; a late close of one already gone is ignored.
    if (!message_boxes_.empty() && id.toDouble() == message_boxes_.back().id) {
      closed_message_box_ = message_boxes_.back().id;
    }
  } else {
    throw ProtocolError("mensaje desconocido: " + type.left(32).toStdString());
  }
  flush(true);
}

EditResult WebHost::edit(TextBox& text_box, const Proposal& proposal, bool shown, bool record) {
  const QString name = name_of(text_box);
  if (shown) shown_[{name, QStringLiteral("text")}] = strings::to_qstring(proposal.text);
  const Text before = text_box.text();
  EditResult result{.text = before, .caret = before.size()};
  // The page edits the text box it shows focused; the model may not have it there yet.
  if (form_->focus() == &text_box || form_->user_focus(text_box)) {
    editing_ = &text_box;
    struct Leave {
      const TextBox*& editing;
      ~Leave() { editing = nullptr; }
    } leave{editing_};
    result = form_->user_edit(text_box, proposal);
  }
  if (record && text_box.text() != before) {
    History& history = histories_[&text_box];
    // A run of typing that only adds, or only takes out, goes back in one step.
    const int way = text_box.text().size() > before.size() ? 1 : -1;
    const bool typed = proposal.origin == EditOrigin::Typed;
    if (!typed || typing_ != &text_box || typing_way_ != way) history.undo.push_back(before);
    history.redo.clear();
    typing_ = typed ? &text_box : nullptr;
    typing_way_ = way;
  }
  // Where the page shows something else than what stands, put it right, the caret where the
  // model says; a refused edit is shown to be refused.
  QJsonObject op = text_op(text_box);
  if (shown_[{name, QStringLiteral("text")}] != op.value("value")) {
    op.insert("caret", strings::lf_position(text_box.text(), result.caret));
    queue(op);
  }
  if (result.beep) queue({{"op", "refused"}, {"control", name}});
  queue(ahead_op(text_box));
  return result;
}

void WebHost::undo(TextBox& text_box, bool redo) {
  History& history = histories_[&text_box];
  std::vector<Text>& from = redo ? history.redo : history.undo;
  if (from.empty()) return;
  const Text before = text_box.text();
  // Refused whole where it no longer fits; the step stays, to try again once it does.
  edit(text_box, {from.back(), EditOrigin::Undone}, false, false);
  if (text_box.text() == before) return;
  // A Change handler may have set the text again, which starts the history afresh.
  History& after = histories_[&text_box];
  std::vector<Text>& taken = redo ? after.redo : after.undo;
  if (taken.empty()) return;
  taken.pop_back();
  (redo ? after.undo : after.redo).push_back(before);
}

void WebHost::drop(const QJsonObject& message) {
  TextBox& target = text_box_named(message);
  QString text;
  string_field(message, "text", text, "una caída necesita el texto que deja");
  const std::optional<std::size_t> caret = caret_field(message, text);
  const QJsonValue source = message.value(QLatin1String("source"));
  if (source.isUndefined()) {
    edit(target, {strings::from_qstring(text), EditOrigin::DroppedCopy, caret}, false);
    return;
  }
  TextBox& from = text_box_named(message, "source");
  if (&from == &target) {
    edit(target, {strings::from_qstring(text), EditOrigin::DroppedMove, caret}, false);
    return;
  }
  // A move between text boxes: the source gives up the text only where the target took it
  // whole.
  QString rest;
  string_field(message, "rest", rest, "un traslado necesita el texto que queda en el origen");
  const EditResult result =
      edit(target, {strings::from_qstring(text), EditOrigin::DroppedMove, caret}, false);
  if (result.whole && result.changed) {
    edit(from, {strings::from_qstring(rest), EditOrigin::Other}, false);
  }
}

}  // namespace forms::web
