/*
 * Turns a recorded run into lines of text and back, and plays it on a fresh HeadlessHost.
 * write_script and read_script share the word table kWords and the hexadecimal form of texts, so a
 * change to the format has to be made on both sides. replay drives the host one action at a time
 * and writes the differences from the last report, keeping what it last wrote in locals that live
 * for one script. replay_each is the command line around them: it reads each script whole, then
 * passes it on with its output path.
 */
#include "script.hpp"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "programs/programs.hpp"

namespace reliability {

namespace {

using Kind = Action::Kind;

// One row per action kind, looked up by kind when writing and by word when reading. A new kind
// needs a row here and a case in both switches below.
struct Word {
  Kind kind;
  const char* word;
};
constexpr Word kWords[] = {{Kind::Type, "type"},       {Kind::Paste, "paste"},
                           {Kind::Clear, "clear"},     {Kind::Press, "press"},
                           {Kind::Tab, "tab"},         {Kind::BackTab, "backtab"},
                           {Kind::ClickInto, "click"}, {Kind::Advance, "advance"},
                           {Kind::Undo, "undo"},       {Kind::Redo, "redo"}};

// Texts as hexadecimal 16-bit units, so that any unit, a lone surrogate too, goes across whole.
std::string hex(const Text& text) {
  std::string out;
  out.reserve(text.size() * 4);
  // Four digits and the closing null take 5 bytes, as a 16-bit unit never needs more than FFFF.
  char unit[8];
  for (const char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

// The inverse of hex: four digits make one unit, so "00410042" gives "AB" and no digits give an
// empty text. Lower-case digits are refused, since hex writes upper case.
Text unhex(std::string_view digits) {
  if (digits.size() % 4 != 0) throw std::runtime_error("a text of odd length");
  Text text;
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    unsigned value = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
      const char d = digits[k];
      // -1 marks a character that is no digit; "E" gives 14, so "00E1" adds up to 14 * 16 + 1 =
      // 225.
      const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
      if (v < 0) throw std::runtime_error("not a hexadecimal text");
      value = value * 16 + static_cast<unsigned>(v);
    }
    text += static_cast<char16_t>(value);
  }
  return text;
}

// A text as the transcript shows it: printable ASCII as it stands, any other unit as \uXXXX.
std::string quoted(const Text& text) {
  std::string out = "\"";
  char unit[8];
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
      out += unit;
    }
  }
  return out + "\"";
}

// What a control shows and holds, one line.
std::string state(const forms::Control& control) {
  // replay compares these lines as strings to find what changed, so a property left out here can
  // change without showing in the transcript.
  std::ostringstream out;
  out << control.full_name() << " visible=" << control.visible() << " enabled=" << control.enabled()
      << " shown=" << control.shown();
  const forms::Place place = control.window_place();
  out << " place=" << place.left << "," << place.top << "," << place.width << "," << place.height;
  if (const auto* captioned = dynamic_cast<const forms::Captioned*>(&control))
    out << " caption=" << quoted(captioned->caption());
  if (const auto* box = dynamic_cast<const forms::TextBox*>(&control))
    out << " text=" << quoted(box->text()) << " max_length=" << box->max_length();
  return out.str();
}

std::string state(const forms::Timer& timer) {
  std::ostringstream out;
  out << timer.full_name() << " interval=" << timer.interval() << " enabled=" << timer.enabled();
  return out.str();
}

}  // namespace

void write_script(std::ostream& out, const Script& script) {
  out << "program " << script.program << "\n";
  for (const auto& [box, ms] : script.under_message_box)
    out << "under " << box << " " << ms << "\n";
  for (const Action& a : script.actions) {
    for (const Word& w : kWords) {
      if (w.kind == a.kind) out << w.word;
    }
    switch (a.kind) {
      case Kind::Type:
        // The reader splits at white space, so an empty target needs the "-" to keep the text from
        // being read as the target: "A" typed with no target is "type - 0041". For the same reason
        // a target can't hold a space.
        out << " " << (a.target.empty() ? "-" : a.target) << " " << hex(a.text);
        break;
      case Kind::Paste:
        out << " " << hex(a.text);
        break;
      case Kind::Press:
      case Kind::ClickInto:
        out << " " << a.target;
        break;
      case Kind::Advance:
        out << " " << a.ms;
        break;
      case Kind::Clear:
      case Kind::Tab:
      case Kind::BackTab:
      case Kind::Undo:
      case Kind::Redo:
        break;
    }
    out << "\n";
  }
}

Script read_script(std::istream& in) {
  Script script;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word.empty()) continue;
    if (word == "program") {
      words >> script.program;
      continue;
    }
    if (word == "under") {
      std::size_t box = 0;
      std::int64_t ms = 0;
      if (!(words >> box >> ms)) throw std::runtime_error("bad line: " + line);
      // A second line for the same box replaces the first.
      script.under_message_box[box] = ms;
      continue;
    }
    Action a;
    bool known = false;
    for (const Word& w : kWords) {
      if (word == w.word) {
        a.kind = w.kind;
        known = true;
      }
    }
    if (!known) throw std::runtime_error("bad line: " + line);
    std::string text;
    switch (a.kind) {
      case Kind::Type:
        // Not checked as the other kinds are: an empty text is written as nothing after the
        // target, so the second read fails, text stays empty and unhex returns an empty text.
        words >> a.target >> text;
        if (a.target == "-") a.target.clear();
        a.text = unhex(text);
        break;
      case Kind::Paste:
        words >> text;
        a.text = unhex(text);
        break;
      case Kind::Press:
      case Kind::ClickInto:
        if (!(words >> a.target)) throw std::runtime_error("bad line: " + line);
        break;
      case Kind::Advance:
        if (!(words >> a.ms)) throw std::runtime_error("bad line: " + line);
        break;
      case Kind::Clear:
      case Kind::Tab:
      case Kind::BackTab:
      case Kind::Undo:
      case Kind::Redo:
        break;
    }
    script.actions.push_back(std::move(a));
  }
  return script;
}

bool replay(const Script& script, std::ostream& transcript) {
  const forms::ProgramEntry* const entry = programs::find(script.program);
  if (entry == nullptr) return false;
  auto s = std::make_unique<HeadlessHost>(entry->table(), entry->bind);
  s->on_message_box([&script](HeadlessHost& host, const forms::headless::MessageBox& box) {
    // Boxes that carry an error number get no clock run, even if the script names their place, but
    // they still count in the numbering.
    if (box.error != 0) return;
    // The open box is taken as the last in the list, so with three boxes listed the script is
    // asked for place 2.
    const auto under = script.under_message_box.find(host.message_boxes().size() - 1);
    if (under != script.under_message_box.end()) host.advance(under->second);
  });
  std::map<std::string, std::string> shown;
  std::size_t boxes = 0;
  // A start value unlike a control's name, so that the first report writes the focus even when it
  // is empty.
  std::string focus = "?";
  const auto report = [&] {
    for (const auto& component : s->form().components()) {
      std::string line;
      if (const auto* control = dynamic_cast<const forms::Control*>(component.get()))
        line = state(*control);
      else if (const auto* timer = dynamic_cast<const forms::Timer*>(component.get()))
        line = state(*timer);
      else
        continue;
      // A component not seen before gets an empty string here, which no state line equals, so the
      // first report lists every control and timer in full.
      std::string& before = shown[component->full_name()];
      if (line != before) transcript << "  " << line << "\n";
      before = line;
    }
    if (s->focus() != focus) transcript << "  focus " << s->focus() << "\n";
    focus = s->focus();
    // The counter outlives the call, so a step that opens several boxes writes them all, in order,
    // and later reports don't repeat them.
    for (; boxes < s->message_boxes().size(); ++boxes) {
      const auto& box = s->message_boxes()[boxes];
      transcript << "  box " << box.error << " " << quoted(box.text) << "\n";
    }
    // Written even when nothing else changed, so that a difference in the clock alone shows at its
    // step.
    transcript << "  now " << s->now() << "\n";
  };
  transcript << "start\n";
  report();
  for (std::size_t i = 0; i < script.actions.size(); ++i) {
    bool taken = false;
    try {
      taken = perform(*s, script.actions[i]);
    } catch (const std::exception& e) {
      // The host catches the programs' errors; anything that gets out is a fault, said as such.
      transcript << "step " << i + 1 << " threw " << e.what() << "\n";
      // True because the program was found; false is kept for an unknown name. The remaining
      // actions are not played and no state is reported after the throw.
      return true;
    }
    transcript << "step " << i + 1 << (taken ? " taken" : " refused") << "\n";
    report();
  }
  return true;
}

int replay_each(int argc, char** argv, const char* name,
                const std::function<void(const Script&, const std::string& out)>& replay) {
  if (argc < 3) {
    std::cerr << "usage: " << name << " SUFFIX SCRIPT...\n";
    return 2;
  }
  const std::string suffix = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    try {
      std::ifstream in(path);
      if (!in) throw std::runtime_error("cannot read " + path);
      // The script is parsed before replay is called, so a bad line ends the run before the
      // callback sees that script. Outputs of earlier scripts stay.
      replay(read_script(in), path + suffix);
    } catch (const std::exception& e) {
      std::cerr << path << ": " << e.what() << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace reliability
