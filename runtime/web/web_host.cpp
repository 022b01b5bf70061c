#include "forms/web/web_host.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "forms/lines/lines.hpp"
#include "forms/model/form.hpp"

namespace forms::web {

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kDefaultPoints = 7.5;  // the run time's default face, 10 px
// The largest whole number a JSON number holds exactly.
constexpr double kMaxWhole = 9007199254740991.0;

Json font_of(const Font& font) {
  // The faces the desktop draws with: the default is a narrow face, "Sans Serif" a grotesque
  // of the same metrics, "Arial Black" a true heavy face.
  std::string face = "sans";
  double points = font.points;
  if (font.family.empty()) {
    face = "narrow";
    points = kDefaultPoints;
  } else if (font.family == "Arial Black") {
    face = "black";
  }
  return {{"face", face},
          {"size", static_cast<int>(std::lround(points * kPixelsPerPoint))},
          {"weight", font.weight},
          {"italic", font.italic},
          {"underline", font.underline}};
}

EditOrigin origin_named(const std::string& origin) {
  if (origin == "typed") return EditOrigin::Typed;
  if (origin == "composed") return EditOrigin::Composed;
  if (origin == "pasted") return EditOrigin::Pasted;
  if (origin == "other") return EditOrigin::Other;
  throw ProtocolError("una edición de origen desconocido");
}

const Json* field_of(const Json& message, const char* field) {
  const auto it = message.find(field);
  return it == message.end() ? nullptr : &*it;
}

std::string string_field(const Json& message, const char* field, const char* missing) {
  const Json* value = field_of(message, field);
  if (value == nullptr || !value->is_string()) throw ProtocolError(missing);
  return value->get<std::string>();
}

bool bool_field(const Json& message, const char* field, const char* missing) {
  const Json* value = field_of(message, field);
  if (value == nullptr || !value->is_boolean()) throw ProtocolError(missing);
  return value->get<bool>();
}

// A whole number in [0, most], from a JSON number of either sort; nullopt for anything else.
std::optional<double> whole_number(const Json* value, double most) {
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!(number >= 0 && number <= most) || number != std::floor(number)) return std::nullopt;
  return number;
}

// A caret the page gives in a text it proposes: where the edit ends, in UTF-16 units.
std::optional<std::size_t> caret_field(const Json& message, const Text& text) {
  const Json* caret = field_of(message, "caret");
  if (caret == nullptr) return std::nullopt;
  const std::optional<double> at = whole_number(caret, static_cast<double>(text.size()));
  if (!at) throw ProtocolError("la posición del cursor no está en el texto");
  return static_cast<std::size_t>(*at);
}

// A place in the text the page shows, in UTF-16 units, as far as it goes.
std::size_t position_field(const Json& message, const char* field) {
  const std::optional<double> at = whole_number(field_of(message, field), kMaxWhole);
  if (!at) throw ProtocolError("falta dónde está el cursor");
  return static_cast<std::size_t>(*at);
}

}  // namespace

WebHost::WebHost(Owner owner) : owner_(std::move(owner)) {}

WebHost::~WebHost() = default;

void WebHost::build(Form& form, const std::string& program, std::int64_t now) {
  form_ = &form;
  program_ = program;
  clock_ = now;
  now_ = now;
  for (Timer* timer : form.timers()) {
    Schedule& schedule = schedules_.emplace_back(Schedule{timer, std::nullopt});
    if (timer->running()) schedule.due = now + timer->interval();
  }
  owner_.send(form_message());
  tell_wake();
}

Json WebHost::form_message() {
  // In tab order, which is the table's: a frame comes before what it holds. Every property as it
  // stands now, so that the same message serves the opening and a reload.
  Json controls = Json::array();
  shown_.clear();
  for (const Control* control : form_->controls()) {
    const Place& place = control->place();
    const WebKind& kind = kinds_.of(*control);
    Json c{{"name", control->full_name()},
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
    for (const char* field : {"text", "maxlength", "named", "focusable", "visible", "enabled"}) {
      if (c.contains(field)) shown_[{control->full_name(), field}] = c[field];
    }
    controls.push_back(std::move(c));
  }
  pending_ = Json::array();
  (void)heard_.take();  // the page reads the window whole
  return {{"type", "form"},
          {"program", program_},
          {"caption", text_json(form_->caption())},
          {"width", pixels(form_->table().width)},
          {"height", pixels(form_->table().height)},
          {"controls", std::move(controls)},
          {"focus", name_or_null(form_->focus())}};
}

void WebHost::show_all() {
  // The page comes back knowing nothing: the window as it stands, and the message boxes open
  // over it, innermost last.
  owner_.send(form_message());
  for (const OpenMessageBox& box : message_boxes_)
    owner_.send(box_message(box));
  modal_sent_ = !message_boxes_.empty();
}

Json WebHost::box_message(const OpenMessageBox& box) {
  return {{"type", "box"}, {"box", box.id}, {"message", box.message}, {"error", box.error}};
}

void WebHost::queue(Json op) {
  const std::string what = op["op"].get<std::string>();
  const std::string control = op["control"].is_string() ? op["control"].get<std::string>() : "";
  if (what != "caption" && op.contains("value")) {
    Json& shown = shown_[{control, what}];
    if (shown == op["value"] && !op.contains("caret")) return;
    shown = op["value"];
  }
  // Only the last of an op on one control stands: a page that let many ticks through at once
  // gets the window as they left it, not each step of the way.
  if (what != "refused") {
    auto& ops = pending_.get_ref<Json::array_t&>();
    std::erase_if(ops, [&](const Json& earlier) {
      return earlier["op"] == what && (what == "focus" || earlier["control"] == op["control"]);
    });
  }
  pending_.push_back(std::move(op));
}

void WebHost::queue_focus() {
  queue({{"op", "focus"}, {"control", name_or_null(form_->focus())}});
}

void WebHost::queue_focusable() {
  if (!focusable_dirty_) return;
  focusable_dirty_ = false;
  for (const Control* control : form_->controls())
    queue({{"op", "focusable"},
           {"control", control->full_name()},
           {"value", control->can_take_focus()}});
}

void WebHost::flush(bool answer) {
  if (form_ == nullptr) return;
  queue_focusable();
  tell_wake();
  // A handler that waits in an open message box has not ended: the page holds what the user
  // does next for the message box, not for the window.
  const bool modal = !message_boxes_.empty();
  // What the model says a reader is told of this event, as the desktop tells it.
  const std::vector<Text> lines = heard_.take();
  if (pending_.empty() && !answer && modal == modal_sent_ && lines.empty()) return;
  Json update{{"type", "update"}, {"changes", std::move(pending_)}, {"modal", modal}};
  if (!lines.empty()) {
    Json& say = update["say"] = Json::array();
    for (const Text& line : lines)
      say.push_back(to_utf8(line));
  }
  pending_ = Json::array();
  modal_sent_ = modal;
  owner_.send(update);
}

void WebHost::changed(const Control& control, Property property) {
  if (form_ == nullptr) return;
  // Visible and Enabled are every control's; any other property is its kind's own.
  if (property == Property::Visible || property == Property::Enabled) {
    const bool visible = property == Property::Visible;
    queue({{"op", visible ? "visible" : "enabled"},
           {"control", control.full_name()},
           {"value", visible ? control.visible() : control.enabled()}});
    focusable_dirty_ = true;
    return;
  }
  heard_.changed(control, property);
  // The user's own edit is answered when it has ended.
  if (property == Property::Text && &control == editing_) return;
  Json ops = Json::array();
  kinds_.of(control).changed(control, property, ops);
  for (Json& op : ops)
    queue(std::move(op));
}

void WebHost::focus_changed(const Control* /*control*/) {
  if (form_ != nullptr) queue_focus();
}

void WebHost::timer_changed(Timer& timer) {
  for (Schedule& schedule : schedules_) {
    if (schedule.timer != &timer) continue;
    // A new Interval, or Enabled again: the period starts afresh from now.
    schedule.due = timer.running() ? std::optional(now_ + timer.interval()) : std::nullopt;
    schedule.unattended = 0;
  }
}

std::optional<std::int64_t> WebHost::next_tick() const {
  std::optional<std::int64_t> next;
  for (const Schedule& schedule : schedules_) {
    if (schedule.due && schedule.unattended < kMaxTicksUnattended &&
        (!next || *schedule.due < *next))
      next = schedule.due;
  }
  return next;
}

void WebHost::tell_wake() {
  const std::optional<std::int64_t> at = next_tick();
  if (wake_ever_told_ && at == wake_told_) return;
  wake_ever_told_ = true;
  wake_told_ = at;
  if (owner_.wake) owner_.wake(at);
}

void WebHost::advance(std::int64_t now) {
  if (form_ == nullptr) return;
  clock_ = std::max(clock_, now);
  const std::int64_t until = clock_;
  // Earliest first; of two due at once, the first in the table. A tick that waits in a message
  // box takes the page's next messages, and with them the ticks due meanwhile, inside its wait,
  // as the desktop runs them.
  for (;;) {
    Schedule* next = nullptr;
    for (Schedule& schedule : schedules_) {
      if (!schedule.due || *schedule.due > until || schedule.unattended >= kMaxTicksUnattended) {
        continue;
      }
      if (next == nullptr || *schedule.due < *next->due) next = &schedule;
    }
    if (next == nullptr) break;
    now_ = std::max(now_, *next->due);
    *next->due += next->timer->interval();
    ++next->unattended;
    form_->deliver_tick(*next->timer);
  }
  now_ = std::max(now_, until);
  flush();
}

void WebHost::attended() {
  for (Schedule& schedule : schedules_) {
    if (schedule.due && schedule.unattended >= kMaxTicksUnattended && *schedule.due <= now_) {
      const std::int64_t interval = schedule.timer->interval();
      *schedule.due += ((now_ - *schedule.due) / interval + 1) * interval;
    }
    schedule.unattended = 0;
  }
}

void WebHost::show_message_box(std::string message, int error) {
  const int id = next_message_box_++;
  message_boxes_.push_back({id, std::move(message), error});
  flush(true);  // the page shows the window as it is when the message box opens
  owner_.send(box_message(message_boxes_.back()));
  owner_.wait([this, id] { return closed_message_box_ == id; });
  message_boxes_.pop_back();
}

void WebHost::message_box(const Text& message) {
  show_message_box(to_utf8(message), 0);
}

void WebHost::report_error(const RuntimeError& error) {
  show_message_box(error_message(error), error.number());
}

Control& WebHost::control_named(const Json& message, const char* field) const {
  const Json* name = field_of(message, field);
  if (name == nullptr || !name->is_string()) throw ProtocolError("falta el nombre del control");
  const std::string& full_name = name->get_ref<const std::string&>();
  Control* control = form_->find(full_name);
  if (control == nullptr) {
    throw ProtocolError("no existe el control " + to_utf8(from_utf8(full_name.substr(0, 64))));
  }
  return *control;
}

TextBox& WebHost::text_box_named(const Json& message, const char* field) const {
  auto* text_box = dynamic_cast<TextBox*>(&control_named(message, field));
  if (text_box == nullptr) throw ProtocolError("se edita solo un cuadro de texto");
  return *text_box;
}

void WebHost::receive(const Json& message, std::int64_t now) {
  if (form_ == nullptr) throw ProtocolError("no hay programa abierto");
  if (!message.is_object()) throw ProtocolError("mensaje mal formado");
  clock_ = std::max(clock_, now);
  const Json* type = field_of(message, "type");
  const std::string kind = type != nullptr && type->is_string() ? type->get<std::string>() : "";
  // The page's clock: the ticks due by then, and no answer of its own.
  if (kind == "time") {
    advance(now);
    return;
  }
  now_ = std::max(now_, clock_);
  attended();
  take(message);
  flush(true);
}

void WebHost::take(const Json& message) {
  const std::string type = message.value("type", std::string());
  if (type == "edit") {
    TextBox& text_box = text_box_named(message);
    const char* missing = "una edición necesita un texto y su origen";
    const Text text = from_utf8(string_field(message, "text", missing));
    const EditOrigin origin = origin_named(string_field(message, "origin", missing));
    const Json* shown = field_of(message, "shown");
    if (shown != nullptr && !shown->is_boolean()) throw ProtocolError("una edición mostrada o no");
    edit(text_box, {text, origin, caret_field(message, text)},
         shown == nullptr || shown->get<bool>());
  } else if (type == "undo") {
    const bool redo = bool_field(message, "redo", "falta si se deshace o se rehace");
    undo(text_box_named(message), redo);
  } else if (type == "caret") {
    // Where the user put the caret or the selection: the model decides whether it ends a step.
    // A place past the text is one the page saw before a program's set reached it.
    TextBox& text_box = text_box_named(message);
    const Text& stands = text_box.text();
    form_->user_caret(text_box, lines::text_position(stands, position_field(message, "from")),
                      lines::text_position(stands, position_field(message, "to")));
  } else if (type == "drop") {
    drop(message);
  } else if (type == "press") {
    if (!form_->user_press(control_named(message))) queue_focus();
  } else if (type == "focus") {
    if (!form_->user_focus(control_named(message))) queue_focus();
  } else if (type == "tab") {
    const bool forward = bool_field(message, "forward", "falta la dirección del tabulador");
    form_->tab(forward ? Direction::Forward : Direction::Backward);
    queue_focus();
  } else if (type == "close") {
    const Json* id = field_of(message, "box");
    if (id == nullptr || !id->is_number()) throw ProtocolError("falta el número del cuadro");
    // Only the innermost message box can be closed; a late close of one already gone is ignored.
    if (!message_boxes_.empty() && id->get<double>() == message_boxes_.back().id) {
      closed_message_box_ = message_boxes_.back().id;
    }
  } else {
    throw ProtocolError("mensaje desconocido: " + to_utf8(from_utf8(type.substr(0, 32))));
  }
}

EditResult WebHost::edit(TextBox& text_box, const Proposal& proposal, bool shown) {
  if (shown) shown_[{text_box.full_name(), "text"}] = text_json(proposal.text);
  return in_box(text_box, [&] { return form_->user_edit(text_box, proposal); });
}

void WebHost::undo(TextBox& text_box, bool redo) {
  // Refused whole where it no longer fits; the step stays, to try again once it does.
  in_box(text_box, [&] { return form_->user_undo(text_box, redo); });
}

EditResult WebHost::in_box(TextBox& text_box, const std::function<EditResult()>& action) {
  const Text& stands = text_box.text();
  EditResult result{.text = stands, .caret = stands.size()};
  // The page edits the text box it shows focused; the model may not have it there yet.
  if (form_->focus() == &text_box || form_->user_focus(text_box)) {
    editing_ = &text_box;
    struct Leave {
      const TextBox*& editing;
      ~Leave() { editing = nullptr; }
    } leave{editing_};
    result = action();
  }
  answer(text_box, result);
  return result;
}

void WebHost::answer(const TextBox& text_box, const EditResult& result) {
  // Where the page shows something else than what stands, put it right, the caret where the
  // model says; a refused edit is shown to be refused.
  const std::string name = text_box.full_name();
  Json op = text_op(text_box);
  if (shown_[{name, "text"}] != op["value"]) {
    op["caret"] = lines::lf_position(text_box.text(), result.caret);
    queue(std::move(op));
  }
  if (result.beep) queue({{"op", "refused"}, {"control", name}});
}

void WebHost::drop(const Json& message) {
  TextBox& target = text_box_named(message);
  const Text text =
      from_utf8(string_field(message, "text", "una caída necesita el texto que deja"));
  const std::optional<std::size_t> caret = caret_field(message, text);
  if (!message.contains("source")) {
    edit(target, {text, EditOrigin::DroppedCopy, caret}, false);
    return;
  }
  TextBox& from = text_box_named(message, "source");
  if (&from == &target) {
    edit(target, {text, EditOrigin::DroppedMove, caret}, false);
    return;
  }
  // A move between text boxes: the source gives up the text only where the target took it
  // whole.
  const Text rest = from_utf8(
      string_field(message, "rest", "un traslado necesita el texto que queda en el origen"));
  const EditResult result = edit(target, {text, EditOrigin::DroppedMove, caret}, false);
  if (result.whole && result.changed) edit(from, {rest, EditOrigin::Other}, false);
}

}  // namespace forms::web
