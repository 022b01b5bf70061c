// Replays the random runs' scripts on the web host as a page would drive it (WebProgram, the
// program run in the page) and writes every message the host sends: built natively and as a
// WebAssembly module for node, so that the two can be compared (same_answers.sh).
// Usage: web_answers_replay SUFFIX SCRIPT...  (writes SCRIPT + SUFFIX beside each script, and
// SCRIPT + SUFFIX + .inputs)
#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <programs/programs.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/values/values.hpp"
#include "forms/web/web_kinds.hpp"
#include "forms/web/web_program.hpp"
#include "script.hpp"

namespace {

using forms::web::Incoming;
using forms::web::Json;
using reliability::Action;
using Kind = Action::Kind;

// What a page knows of its window, from the host's messages: enough to say what the user's
// next action proposes.
struct Page {
  std::map<std::string, std::string> texts;  // UTF-8, line breaks as LF, as the page holds them
  std::map<std::string, bool> multi_line;
  std::string focus;
  std::vector<int> boxes;  // open, innermost last
  std::size_t boxes_seen = 0;

  void take(const Json& message) {
    const std::string type = message.value("type", "");
    if (type == "form") {
      for (const Json& c : message["controls"]) {
        if (c.value("kind", "") != "textbox") continue;
        texts[c["name"]] = c.value("text", "");
        multi_line[c["name"]] = c.value("multiline", false);
      }
      focus = message["focus"].is_string() ? message["focus"].get<std::string>() : "";
    } else if (type == "update") {
      for (const Json& change : message["changes"]) {
        const std::string op = change.value("op", "");
        if (op == "text") texts[change["control"]] = change["value"].get<std::string>();
        if (op == "focus")
          focus = change["control"].is_string() ? change["control"].get<std::string>() : "";
      }
    } else if (type == "box") {
      boxes.push_back(message["box"].get<int>());
    }
  }
};

Json edit(const std::string& box, const std::string& text, const char* origin) {
  return {{"type", "edit"},   {"control", box}, {"text", text},
          {"origin", origin}, {"shown", false}, {"caret", forms::from_utf8(text).size()}};
}

// The page's messages for one action of the headless host's user, each delivered before the
// next is made: a key proposes the text the page shows after the answer to the key before.
void act(const Action& a, Page& page, std::int64_t& now, const std::function<void(Json)>& deliver) {
  const auto typing_box = [&page]() -> std::optional<std::string> {
    if (page.texts.find(page.focus) == page.texts.end()) return std::nullopt;
    return page.focus;
  };
  switch (a.kind) {
    case Kind::Type: {
      if (!a.target.empty()) {
        deliver({{"type", "focus"}, {"control", a.target}});
        // As on the headless host, the keys go only where the click took the focus.
        if (page.focus != a.target) break;
      }
      const std::optional<std::string> box = typing_box();
      if (!box) break;
      for (std::size_t k = 0; k < a.text.size(); ++k) {
        const char16_t key = a.text[k];
        std::string typed;
        if (key == u'\r' || key == u'\n') {
          if (!page.multi_line[*box]) continue;
          typed = "\n";
        } else if (key >= 0xD800 && key <= 0xDBFF && k + 1 < a.text.size() &&
                   a.text[k + 1] >= 0xDC00 && a.text[k + 1] <= 0xDFFF) {
          // A character of two units is one key.
          typed = forms::to_utf8(a.text.substr(k, 2));
          ++k;
        } else {
          typed = forms::to_utf8(forms::Text(1, key));
        }
        deliver(edit(*box, page.texts[*box] + typed, "typed"));
      }
      break;
    }
    case Kind::Paste:
      if (const auto box = typing_box())
        deliver(edit(*box, page.texts[*box] + forms::to_utf8(a.text), "pasted"));
      break;
    case Kind::Clear:
      // Select all, which the page reports, then delete.
      if (const auto box = typing_box()) {
        deliver({{"type", "caret"},
                 {"control", *box},
                 {"from", 0},
                 {"to", forms::from_utf8(page.texts[*box]).size()}});
        deliver(edit(*box, "", "typed"));
      }
      break;
    case Kind::Press:
      deliver({{"type", "press"}, {"control", a.target}});
      break;
    case Kind::Tab:
    case Kind::BackTab:
      deliver({{"type", "tab"}, {"forward", a.kind == Kind::Tab}});
      break;
    case Kind::ClickInto:
      deliver({{"type", "focus"}, {"control", a.target}});
      break;
    case Kind::Advance:
      now += a.ms;
      deliver({{"type", "time"}, {"now", now}});
      break;
    case Kind::Undo:
    case Kind::Redo:
      if (const auto box = typing_box())
        deliver({{"type", "undo"}, {"control", *box}, {"redo", a.kind == Kind::Redo}});
      break;
  }
}

// Also writes what the page delivered, in order, for site_answers.js to deliver to the site's
// own module: "program NAME", "step N", [now, message], and "reload JOURNAL" (a JSON string).
void replay_on_web_host(const reliability::Script& script, std::ostream& transcript,
                        std::ostream& inputs) {
  const auto delivered = [&inputs](std::int64_t now, const Json& message) {
    inputs << Json::array({now, message}).dump(-1, ' ', false, Json::error_handler_t::replace)
           << "\n";
  };
  inputs << "program " << script.program << "\n";
  Page page;
  std::int64_t now = 0;
  // What the page does while a box is open: the clock the script runs under it, then Aceptar.
  std::deque<Incoming> under_box;
  std::string journal;
  forms::web::WebProgram* running = nullptr;
  const auto send = [&](const Json& message) {
    if (message.value("type", "") == "journal") {
      // Read each time it is told to have changed, which is after every action: its length says
      // it, and the last one is hashed whole at the reload.
      journal = running->journal();
      transcript << "journal " << journal.size() << "\n";
      return;
    }
    transcript << message.dump(-1, ' ', true, Json::error_handler_t::replace) << "\n";
    page.take(message);
    if (message.value("type", "") != "box") return;
    const std::size_t k = page.boxes_seen++;
    const auto under = script.under_message_box.find(k);
    if (message.value("error", 0) == 0 && under != script.under_message_box.end()) {
      now += under->second;
      under_box.push_back({{{"type", "time"}, {"now", now}}, now});
    }
    under_box.push_back({{{"type", "close"}, {"box", message["box"]}}, now});
  };
  const auto next = [&]() -> Incoming {
    if (under_box.empty()) throw std::runtime_error("the host waits with no box open");
    Incoming in = under_box.front();
    under_box.pop_front();
    delivered(in.now, in.message);
    return in;
  };
  {
    forms::web::WebProgram program(programs::all(), {.send = send, .next = next});
    running = &program;
    program.start(script.program, "", now);
    for (std::size_t i = 0; i < script.actions.size(); ++i) {
      transcript << "step " << i + 1 << "\n";
      inputs << "step " << i + 1 << "\n";
      act(script.actions[i], page, now, [&](Json message) {
        delivered(now, message);
        program.deliver(std::move(message), now);
      });
    }
  }
  // A reload at the end: the journal replayed in a fresh program, and what it shows.
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const char c : journal)
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  transcript << "reload " << journal.size() << " " << hash << "\n";
  inputs << "reload " << Json(journal).dump() << "\n";
  under_box.clear();
  page = Page();
  forms::web::WebProgram reloaded(programs::all(), {.send = send, .next = next});
  running = &reloaded;
  // A journal this build wrote always replays; one set aside would be a pupil's work lost.
  if (!reloaded.start(script.program, journal, now))
    throw std::runtime_error("the journal did not replay");
}

}  // namespace

int main(int argc, char** argv) {
  return reliability::replay_each(argc, argv, "web_answers_replay",
                                  [](const reliability::Script& script, const std::string& path) {
                                    std::ofstream out(path);
                                    std::ofstream inputs(path + ".inputs");
                                    replay_on_web_host(script, out, inputs);
                                    out.close();
                                    inputs.close();
                                    if (!out || !inputs)
                                      throw std::runtime_error("cannot write " + path);
                                  });
}
