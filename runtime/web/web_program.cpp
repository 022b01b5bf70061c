#include "forms/web/web_program.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "forms/model/form.hpp"
#include "forms/model/program.hpp"
#include "forms/web/web_host.hpp"

namespace forms::web {

namespace {

// A journal says which way of writing it is; another is set aside.
constexpr int kJournalVersion = 1;
// Times on the page's clock are whole ms, well inside what a JSON number holds exactly.
constexpr double kMaxTime = 9007199254740991.0;

std::string type_of(const Json& message) {
  const auto it = message.find("type");
  return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What the window is in this build, at its start: a journal written for another window does not
// replay here.
std::string fingerprint(const Json& form) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : form.dump(-1, ' ', false, Json::error_handler_t::replace)) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

}  // namespace

// The user's actions in order, each with the ms since the one before (the first: since the
// start), kept as text so that each action adds only its own entry. An action the same as the
// one before (the page tells the caret's place at each selection change and key release) is
// [ms] alone.
struct WebProgram::Journal {
  std::string program;
  std::string form;
  std::int64_t start = 0;
  std::int64_t last = 0;
  std::string entries;
  Json previous;

  void record(const Incoming& in) {
    if (!entries.empty()) entries += ',';
    entries += '[';
    entries += std::to_string(in.now - last);
    if (in.message != previous) {
      entries += ',';
      entries += in.message.dump(-1, ' ', false, Json::error_handler_t::replace);
      previous = in.message;
    }
    entries += ']';
    last = in.now;
  }

  std::string data() const {
    const Json head{{"v", kJournalVersion}, {"program", program}, {"form", form}, {"start", start}};
    std::string out = head.dump();
    out.pop_back();  // the closing brace: the actions go last
    return out + ",\"actions\":[" + entries + "]}";
  }
};

WebProgram::WebProgram(std::span<const ProgramEntry> programs, Page page)
    : programs_(programs), page_(std::move(page)) {}

WebProgram::~WebProgram() {
  close();
}

void WebProgram::send(const Json& message) {
  if (journal_ && journal_->form.empty() && type_of(message) == "form") {
    journal_->form = fingerprint(message);
  }
  if (!replaying_) page_.send(message);
}

void WebProgram::open(const ProgramEntry& entry, std::int64_t now) {
  close();
  clock_ = now;
  journal_ = std::make_unique<Journal>();
  journal_->program = std::string(entry.name);
  journal_->start = now;
  journal_->last = now;
  host_ = std::make_unique<WebHost>(
      WebHost::Owner{.send = [this](const Json& message) { send(message); },
                     .wait = [this](const std::function<bool()>& done) { wait(done); },
                     .wake =
                         [this](std::optional<std::int64_t> at) {
                           send({{"type", "wake"}, {"at", at ? Json(*at) : Json(nullptr)}});
                         }});
  form_ = std::make_unique<Form>(entry.table(), *host_);
  program_ = entry.bind(*form_);
  form_->start();
  host_->build(*form_, journal_->program, now);
}

void WebProgram::close() {
  journal_told_ = false;
  program_.reset();
  form_.reset();
  host_.reset();
  journal_.reset();
  queue_.clear();
}

bool WebProgram::start(std::string_view program, std::string_view journal, std::int64_t now) {
  const auto entry = std::find_if(programs_.begin(), programs_.end(),
                                  [&](const ProgramEntry& e) { return e.name == program; });
  if (entry == programs_.end()) {
    throw ProtocolError("no existe el programa " + to_utf8(from_utf8(program.substr(0, 32))));
  }
  if (!journal.empty()) {
    try {
      if (replay(*entry, journal, now)) return true;
    } catch (const std::exception&) {
      // Past the replay the page has been shown the window: what fails then is the page's.
      if (!replaying_) throw;
    }
    replaying_ = false;
  }
  open(*entry, now);
  journal_changed();
  return false;
}

bool WebProgram::replay(const ProgramEntry& entry, std::string_view journal, std::int64_t now) {
  const Json read = Json::parse(journal.begin(), journal.end(), nullptr, false);
  if (!read.is_object() || read.value("v", Json()) != kJournalVersion ||
      read.value("program", Json()) != entry.name) {
    return false;
  }
  const Json start = read.value("start", Json());
  const Json actions = read.value("actions", Json());
  const Json form = read.value("form", Json());
  if (!start.is_number_integer() || !actions.is_array() || !form.is_string()) return false;
  replaying_ = true;
  open(entry, start.get<std::int64_t>());
  if (journal_->form != form.get<std::string>()) return false;
  std::int64_t at = start.get<std::int64_t>();
  const Json* previous = nullptr;
  for (const Json& action : actions) {
    if (!action.is_array() || action.empty() || action.size() > 2 ||
        !action[0].is_number_integer() || action[0].get<std::int64_t>() < 0) {
      return false;
    }
    if (action.size() == 2) previous = &action[1];
    if (previous == nullptr || !previous->is_object() || type_of(*previous) == "time") return false;
    at += action[0].get<std::int64_t>();
    if (static_cast<double>(at) > kMaxTime) return false;
    queue_.push_back({{*previous, at}, next_id_++});
  }
  // And on to now, so that the page is shown what a tick since the last action opened too.
  queue_.push_back(
      {{{{"type", "time"}, {"now", std::max(at, now)}}, std::max(at, now)}, next_id_++});
  run();
  if (replaying_) replayed();
  return true;
}

void WebProgram::replayed() {
  // The page is shown the window as the journal leaves it, in one piece, with its boxes.
  replaying_ = false;
  host_->show_all();
  const std::optional<std::int64_t> at = host_->next_tick();
  send({{"type", "wake"}, {"at", at ? Json(*at) : Json()}});
  journal_changed();
}

void WebProgram::deliver(Json message, std::int64_t now) {
  if (!host_) throw ProtocolError("no hay programa abierto");
  enqueue({std::move(message), now});
  run();
}

std::string WebProgram::journal() {
  journal_told_ = false;
  return journal_ ? journal_->data() : std::string();
}

void WebProgram::journal_changed() {
  // Told once until the page reads it: a key costs no journal of the whole session.
  if (replaying_ || journal_told_) return;
  journal_told_ = true;
  send({{"type", "journal"}});
}

void WebProgram::enqueue(Incoming in) {
  if (!in.message.is_object()) throw ProtocolError("mensaje mal formado");
  if (type_of(in.message) == "time") {
    const auto it = in.message.find("now");
    const double page_now = it != in.message.end() && it->is_number() ? it->get<double>() : -1;
    if (!(page_now >= 0 && page_now <= kMaxTime)) throw ProtocolError("falta la hora de la página");
    in.now = static_cast<std::int64_t>(page_now);
  }
  // The page's clock may step back (the computer's clock set); the model's never does.
  clock_ = std::max(clock_, in.now);
  in.now = clock_;
  queue_.push_back({std::move(in), next_id_++});
}

void WebProgram::run() {
  while (!queue_.empty())
    step();
}

void WebProgram::step() {
  const std::uint64_t id = queue_.front().id;
  // The ticks due before it come first; one of them that waits in a message box takes this
  // message inside its wait, as it would have come there on the desktop.
  host_->advance(queue_.front().in.now);
  if (queue_.empty() || queue_.front().id != id) return;
  const Incoming in = std::move(queue_.front().in);
  queue_.pop_front();
  if (type_of(in.message) != "time") {
    // Before its answers: an action that opens a message box is in the journal while it is
    // open.
    journal_->record(in);
    journal_changed();
  }
  host_->receive(in.message, in.now);
}

void WebProgram::wait(const std::function<bool()>& done) {
  while (!done()) {
    if (queue_.empty()) {
      // The journal ends with a message box open: the user goes on from there.
      if (replaying_) replayed();
      enqueue(page_.next());
    }
    step();
  }
}

}  // namespace forms::web
