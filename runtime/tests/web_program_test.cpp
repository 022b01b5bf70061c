// The program run in the page, on the web host: its timers on the page's clock, its message
// boxes waiting for the page's next messages, and the journal a reload replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <programs/programs.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "forms/headless/headless_host.hpp"
#include "forms/model/form.hpp"
#include "forms/web/web_host.hpp"
#include "forms/web/web_kinds.hpp"
#include "forms/web/web_program.hpp"

namespace {

using forms::web::Incoming;
using forms::web::Json;
using forms::web::ProtocolError;
using forms::web::WebHost;
using forms::web::WebProgram;

constexpr std::int64_t kStart = 1'000'000;

// What a page that only draws makes of the messages: the window from `form`, each update's ops
// applied to it, the open boxes, the last wake and journal.
struct Page {
  Json form;
  std::vector<Json> boxes;
  std::optional<Json> wake;
  std::string journal;
  std::vector<Json> sent;

  void take(const Json& message) {
    sent.push_back(message);
    const std::string type = message["type"];
    if (type == "form") {
      form = message;
      boxes.clear();
    } else if (type == "box") {
      boxes.push_back(message);
    } else if (type == "wake") {
      wake = message["at"];
    } else if (type == "journal") {
      if (message.contains("data")) journal = message["data"];
    } else if (type == "update") {
      for (const Json& op : message["changes"])
        apply(op);
      if (!message["modal"].get<bool>()) boxes.clear();
    }
  }

  void apply(const Json& op) {
    const std::string what = op["op"];
    if (what == "focus") {
      form["focus"] = op["control"];
    } else if (what != "refused") {
      control(op["control"])[what] = op["value"];
    }
  }

  Json& control(const std::string& name) {
    for (Json& c : form["controls"]) {
      if (c["name"] == name) return c;
    }
    throw std::invalid_argument("no control " + name);
  }
  std::string caption(const std::string& name) { return control(name)["caption"]; }
  std::string text(const std::string& name) { return control(name)["text"]; }
  std::optional<std::int64_t> wake_at() const {
    if (!wake || wake->is_null()) return std::nullopt;
    return wake->get<std::int64_t>();
  }
};

// A program in a page, with the messages its message boxes will take as they wait.
class InPage {
 public:
  explicit InPage(std::span<const forms::ProgramEntry> programs = programs::all())
      : program_(programs,
                 {.send = [this](const Json& m) { told(m); }, .next = [this] { return next(); }}) {}

  bool start(const std::string& name, const std::string& journal = "", std::int64_t ms = 0) {
    return program_.start(name, journal, kStart + ms);
  }
  void at(std::int64_t ms, Json message) { program_.deliver(std::move(message), kStart + ms); }
  void time(std::int64_t ms) { at(ms, {{"type", "time"}, {"now", kStart + ms}}); }
  // The page shows what is typed as it is typed; the model answers where it keeps another.
  void type(std::int64_t ms, const std::string& box, const std::string& text) {
    if (page.form["focus"] == box) page.control(box)["text"] = text;
    at(ms, {{"type", "edit"}, {"control", box}, {"text", text}, {"origin", "typed"}});
  }
  void press(std::int64_t ms, const std::string& button) {
    at(ms, {{"type", "press"}, {"control", button}});
  }
  // What the page sends while a box is open, in order.
  void then(std::int64_t ms, Json message) { script_.push_back({std::move(message), kStart + ms}); }
  void then_time(std::int64_t ms) { then(ms, {{"type", "time"}, {"now", kStart + ms}}); }
  void then_close(std::int64_t ms, int box) { then(ms, {{"type", "close"}, {"box", box}}); }
  bool script_done() const { return script_.empty(); }

  Page page;
  // Reads the journal each time it is told that it changed, as a page that stores it at once
  // would. Otherwise it reads it only when a message box opens, into at_box.
  bool reads = true;
  std::vector<std::string> at_box;

 private:
  void told(const Json& message) {
    if (reads && message["type"] == "journal") {
      Json read = message;
      read["data"] = program_.journal();
      page.take(read);
      return;
    }
    if (!reads && message["type"] == "box") at_box.push_back(program_.journal());
    page.take(message);
  }

  Incoming next() {
    if (script_.empty()) throw std::logic_error("a box waits for a message the test never sends");
    Incoming in = std::move(script_.front());
    script_.pop_front();
    return in;
  }

  std::deque<Incoming> script_;
  WebProgram program_;
};

// The journal the page held when the first message box opened.
std::string journal_at_box(const Page& page) {
  std::string journal;
  for (const Json& m : page.sent) {
    if (m["type"] == "box") break;
    if (m["type"] == "journal") journal = m["data"];
  }
  return journal;
}

bool built(const char* name) {
  return programs::find(name) != nullptr;
}

#define NEEDS(name) \
  if (!built(name)) GTEST_SKIP() << name << " is not in this build"

TEST(WebProgram, DosFillsItsTable) {
  NEEDS("dos");
  InPage run;
  EXPECT_FALSE(run.start("dos"));
  run.type(10, "txtNumero", "7");
  run.at(20, {{"type", "tab"}, {"forward", true}});
  run.press(30, "cmdGenerar");
  EXPECT_EQ(run.page.caption("Label17(9)"), "70");
  EXPECT_EQ(run.page.form["focus"], "cmdRegenerar");
  // No numbering in the page: no ack, and no seq asked for.
  for (const Json& m : run.page.sent)
    EXPECT_FALSE(m.contains("ack")) << m;
}

// A tick comes on its timer's grid however late the page lets it run, and a jump of the clock
// catches up with every tick due, in order, to what the desktop shows at that time.
TEST(WebProgram, TicksOnTheGridAndCatchUp) {
  NEEDS("seis");
  InPage run;
  run.start("seis");
  run.type(100, "txtNumero", "20");
  run.press(200, "cmdMostrar");
  EXPECT_EQ(run.page.wake_at(), kStart + 1200);
  run.time(1199);
  EXPECT_EQ(run.page.caption("lblResultado"), "");
  run.time(1200);
  EXPECT_EQ(run.page.caption("lblResultado"), "2");
  // Late by 900 ms: the next is still due on the grid, not 1000 ms after the late one.
  run.time(3100);
  EXPECT_EQ(run.page.caption("lblResultado"), "4");
  EXPECT_EQ(run.page.wake_at(), kStart + 3200);
  // A background tab comes back after 12.5 s.
  run.time(15'700);
  const forms::ProgramEntry& entry = *programs::find("seis");
  auto desktop = std::make_unique<forms::headless::HeadlessHost>(entry.table(), entry.bind);
  desktop->advance(100);
  desktop->type_into("txtNumero", u"20");
  desktop->advance(100);
  desktop->press("cmdMostrar");
  desktop->advance(15'500);
  EXPECT_EQ(run.page.caption("lblResultado"), forms::to_utf8(desktop->caption("lblResultado")));
  EXPECT_EQ(run.page.caption("lblResultado"), "30");
  EXPECT_EQ(run.page.wake_at(), kStart + 16'200);
}

// The message box of a tick waits for the page: the ticks under it run, and once it is closed
// the handler goes on. siete shows the ticks under its box: they move the position it spells
// from once it is started again.
TEST(WebProgram, TicksUnderAMessageBoxThenTheHandlerGoesOn) {
  NEEDS("siete");
  InPage run;
  run.start("siete");
  run.type(10, "txtUno", "a");
  run.type(20, "txtDos", "b");
  run.type(30, "txtTres", "c");
  run.press(40, "Command1");
  run.then_time(1540);  // two ticks under the box, at 1040 and 1540
  run.then(1600, {{"type", "edit"}, {"control", "txtUno"}, {"text", "x"}, {"origin", "typed"}});
  run.then_close(1700, 1);
  run.time(540);  // the first tick, which opens the box
  EXPECT_TRUE(run.script_done());
  EXPECT_EQ(run.page.caption("lblTexto1"), "A");
  EXPECT_EQ(run.page.text("txtUno"), "a");  // no edit under the box
  EXPECT_TRUE(run.page.boxes.empty());
  EXPECT_EQ(run.page.wake_at(), std::nullopt);  // Interval 0 once the box was closed
  run.type(2000, "txtUno", "abcdef");
  run.type(2010, "txtDos", "abcdef");
  run.type(2020, "txtTres", "abcdef");
  run.press(2030, "Command1");
  run.time(2530);
  EXPECT_EQ(run.page.caption("lblTexto1"), "D");  // position 4: three ticks ran before
}

// A box opened by a tick under another box: here the run-time error of seis's counter, past
// 32767 ticks under its own box. The innermost closes first, then the handler under it goes on.
TEST(WebProgram, NestedBoxes) {
  NEEDS("seis");
  InPage run;
  run.start("seis");
  run.type(0, "txtNumero", "1");
  run.press(0, "cmdMostrar");
  run.then_time(40'000'000);
  run.then_close(40'000'100, 2);
  run.then_close(40'000'200, 1);
  run.time(1000);
  EXPECT_TRUE(run.script_done());
  std::vector<Json> boxes;
  for (const Json& m : run.page.sent) {
    if (m["type"] == "box") boxes.push_back(m);
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]["message"], "SE LLEGO AL LIMITE");
  EXPECT_EQ(boxes[1]["error"], 6);
  EXPECT_EQ(run.page.caption("lblResultado"), "2");
  EXPECT_TRUE(run.page.boxes.empty());
  EXPECT_EQ(run.page.wake_at(), std::nullopt);
}

// A timer that ticks every ms and counts without end, for the bound on a catch-up.
struct Clock {
  static forms::FormTable form_table() {
    forms::FormTable t{.caption = u"Reloj", .width = 3000, .height = 1000};
    t.rows = {forms::label("lblCuenta", "Form1", u"", {0, 0, 1500, 300}),
              forms::button("cmdSeguir", "Form1", u"SEGUIR", {0, 400, 1500, 300}),
              forms::timer("Timer1", "Form1")};
    return t;
  }
  explicit Clock(forms::Form& form)
      : lblCuenta(form.label("lblCuenta")), Timer1(form.timer("Timer1")) {
    form.on_load([this] { Timer1.set_interval(1); });
    Timer1.on_timer([this] { lblCuenta.set_caption(forms::from_utf8(std::to_string(++ticks))); });
  }
  forms::Label& lblCuenta;
  forms::Timer& Timer1;
  std::int64_t ticks = 0;
};

TEST(WebProgram, ACatchUpIsBoundedUntilTheUserActs) {
  const forms::ProgramEntry clock{"reloj", "", Clock::form_table, forms::binder<Clock>()};
  InPage run({&clock, 1});
  run.start("reloj");
  EXPECT_EQ(run.page.wake_at(), kStart + 1);
  run.time(1'000'000);
  constexpr auto most = WebHost::kMaxTicksUnattended;
  EXPECT_EQ(run.page.caption("lblCuenta"), std::to_string(most));
  EXPECT_EQ(run.page.wake_at(), std::nullopt);  // held until the user acts
  run.time(2'000'000);
  EXPECT_EQ(run.page.caption("lblCuenta"), std::to_string(most));
  run.press(2'000'000, "cmdSeguir");
  EXPECT_EQ(run.page.wake_at(), kStart + 2'000'001);  // on its grid again
  run.time(2'000'010);
  EXPECT_EQ(run.page.caption("lblCuenta"), std::to_string(most + 10));
}

// uno's twenty entries, a reload after ten: the journal replays to the same window, texts and
// focus, and the program goes on from there as the one before would have.
TEST(WebProgram, AJournalReplaysTheWindow) {
  NEEDS("uno");
  InPage live;
  live.start("uno");
  const std::vector<std::string> numbers{"5", "-3", "0", "12", "-7", "0", "8", "1", "-1", "4"};
  std::int64_t ms = 0;
  for (const std::string& n : numbers) {
    std::string typed;
    for (const char c : n) {
      typed += c;
      live.type(ms += 150, "txtNumero", typed);
      // The page tells the caret at the selection's change and again at the key's release.
      const Json caret{{"type", "caret"},
                       {"control", "txtNumero"},
                       {"from", typed.size()},
                       {"to", typed.size()}};
      live.at(ms += 1, caret);
      live.at(ms += 60, caret);
    }
    live.press(ms += 300, "cmdGuardar");
  }
  live.type(ms += 200, "txtNumero", "9");  // typed, not yet saved
  InPage reloaded;
  EXPECT_TRUE(reloaded.start("uno", live.page.journal));
  EXPECT_EQ(reloaded.page.form, live.page.form);
  EXPECT_EQ(reloaded.page.text("txtNumero"), "9");
  EXPECT_EQ(reloaded.page.journal, live.page.journal);
  // The journal of ten entries stays small: 2,517 bytes when this was written.
  EXPECT_LT(live.page.journal.size(), 4000u) << live.page.journal;
  EXPECT_NE(live.page.journal.find(",[60]"), std::string::npos) << live.page.journal;
  for (InPage* run : {&live, &reloaded}) {
    for (int i = 0; i < 10; ++i) {
      run->press(ms + 100 + i, "cmdGuardar");
      run->type(ms + 110 + i, "txtNumero", "2");
    }
    run->press(ms + 200, "Command1");
  }
  EXPECT_EQ(reloaded.page.form, live.page.form);
  EXPECT_EQ(live.page.caption("lblEntero"), "15");
}

// The page is told once that the journal changed and reads it when it stores it, so a key costs
// no journal of the whole session; what it reads holds every action since, while a handler waits
// in a message box the action that opened it too.
TEST(WebProgram, TheJournalIsToldOnceUntilRead) {
  NEEDS("ocho");
  InPage live;
  live.reads = false;
  live.start("ocho");
  live.type(100, "txtNumero", "1");
  live.type(110, "txtNumero", "");
  live.type(120, "txtNumero", "7");
  const auto told = [&] {
    return std::count_if(live.page.sent.begin(), live.page.sent.end(),
                         [](const Json& m) { return m["type"] == "journal"; });
  };
  EXPECT_EQ(told(), 1);
  live.then_close(5000, 1);
  live.press(200, "Command1");
  ASSERT_EQ(live.at_box.size(), 1u);
  // Read inside the box: the close after it is news again.
  EXPECT_EQ(told(), 2);
  InPage reloaded;
  reloaded.then_close(300, 1);
  EXPECT_TRUE(reloaded.start("ocho", live.at_box[0]));
  ASSERT_GE(reloaded.page.sent.size(), 2u);
  EXPECT_EQ(reloaded.page.sent[1]["message"], "si es primo");
  EXPECT_TRUE(reloaded.script_done());
  EXPECT_EQ(reloaded.page.form, live.page.form);
}

// A reload while a box is open shows the box again; closing it lets its handler go on.
TEST(WebProgram, AJournalReplaysAnOpenBox) {
  NEEDS("ocho");
  InPage live;
  live.start("ocho");
  live.type(100, "txtNumero", "7");
  live.then_close(5000, 1);
  live.press(200, "Command1");
  const std::string journal = journal_at_box(live.page);
  InPage reloaded;
  reloaded.then_close(300, 1);
  EXPECT_TRUE(reloaded.start("ocho", journal));
  EXPECT_TRUE(reloaded.script_done());
  std::vector<std::string> types;
  for (const Json& m : reloaded.page.sent)
    types.push_back(m["type"]);
  // The window first, whole, with the box over it, and only then the box's close.
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types[0], "form");
  EXPECT_EQ(types[1], "box");
  EXPECT_EQ(reloaded.page.sent[1]["message"], "si es primo");
  EXPECT_EQ(reloaded.page.form, live.page.form);
  EXPECT_EQ(reloaded.page.text("txtNumero"), "");
}

// A reload after the box that a tick opened: the replay goes on to the time of the reload, and
// the page is shown the box with the window, as they stand then.
TEST(WebProgram, AJournalReplaysToTheTimeOfTheReload) {
  NEEDS("seis");
  InPage live;
  live.start("seis");
  live.type(100, "txtNumero", "3");
  live.press(200, "cmdMostrar");
  live.then_time(5000);
  live.then_close(9000, 1);
  live.time(3200);  // the third tick opens the box
  const std::string journal = journal_at_box(live.page);
  InPage reloaded;
  reloaded.then_close(9000, 1);
  EXPECT_TRUE(reloaded.start("seis", journal, 4000));
  ASSERT_GE(reloaded.page.sent.size(), 2u);
  EXPECT_EQ(reloaded.page.sent[0]["type"], "form");
  EXPECT_EQ(reloaded.page.sent[1]["message"], "SE LLEGO AL LIMITE");
  EXPECT_EQ(reloaded.page.caption("lblResultado"), "6");
  EXPECT_TRUE(reloaded.script_done());
  EXPECT_EQ(reloaded.page.form, live.page.form);
  EXPECT_EQ(reloaded.page.wake_at(), std::nullopt);
}

// A journal that does not read, is another program's or another build's, or does not replay
// (tampered) is set aside: a fresh start, and nothing of the attempt reaches the page.
TEST(WebProgram, AJournalThatDoesNotReplayStartsAfresh) {
  NEEDS("ocho");
  InPage fresh;
  fresh.start("ocho");
  InPage live;
  live.start("ocho");
  live.type(100, "txtNumero", "7");
  live.then_close(300, 1);
  live.press(200, "Command1");
  Json good = Json::parse(live.page.journal);
  auto with = [&](const char* key, Json value) {
    Json j = good;
    j[key] = std::move(value);
    return j.dump();
  };
  Json bad_control = good;
  bad_control["actions"][0][1]["control"] = "txtNada";
  Json bad_in_box = good;  // fails inside the box the replay opened
  bad_in_box["actions"].push_back(Json::array({10, {{"type", "press"}, {"control", "txtNada"}}}));
  Json back_in_time = good;
  back_in_time["actions"][1][0] = -5;
  for (const std::string& journal :
       {std::string("no es json"), std::string("[]"), with("v", 2), with("program", "dos"),
        with("form", "0000000000000000"), with("actions", "x"), bad_control.dump(),
        bad_in_box.dump(), back_in_time.dump(), live.page.journal.substr(0, 60)}) {
    InPage run;
    EXPECT_FALSE(run.start("ocho", journal)) << journal;
    ASSERT_FALSE(run.page.sent.empty());
    EXPECT_EQ(run.page.sent[0], fresh.page.sent[0]) << journal;
    EXPECT_TRUE(run.page.boxes.empty()) << journal;
    // And it runs: the journal handed out afterwards is a fresh one of its own.
    run.type(10, "txtNumero", "4");
    EXPECT_EQ(run.page.text("txtNumero"), "4");
  }
}

TEST(WebProgram, WhatNoPageSendsEndsIt) {
  NEEDS("dos");
  InPage run;
  EXPECT_THROW(run.start("nueve"), ProtocolError);
  run.start("dos");
  for (const Json& message :
       {Json{{"type", "time"}}, Json{{"type", "time"}, {"now", "ya"}}, Json{{"type", "exec"}},
        Json{{"type", "press"}, {"control", "cmdNada"}}, Json::array()}) {
    EXPECT_THROW(run.at(0, message), ProtocolError) << message;
  }
}

}  // namespace
