// The web host's WebAssembly module: the program run in the page. The page's script (api.js)
// calls these exports with JSON texts; the host's messages come back through forms_send, and a
// message box waits for the page's next message in forms_next (library.js), which suspends the
// module with Asyncify until the page delivers it.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <programs/programs.hpp>
#include <string>

#include "forms/web/web_host.hpp"
#include "forms/web/web_kinds.hpp"
#include "forms/web/web_program.hpp"

using forms::web::Incoming;
using forms::web::Json;
using forms::web::ProtocolError;
using forms::web::WebProgram;

EM_JS(void, forms_send, (const char* json), { Module.formsSend(UTF8ToString(json)); });

// Suspends until the page delivers a message: [now, message] as a JSON text the caller frees.
extern "C" char* forms_next();

namespace {

void send_text(const Json& message) {
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  forms_send(text.c_str());
}

Incoming next_message() {
  const std::unique_ptr<char, decltype(&std::free)> text(forms_next(), &std::free);
  const Json read = Json::parse(text.get(), nullptr, false);
  if (!read.is_array() || read.size() != 2 || !read[0].is_number()) {
    throw ProtocolError("mensaje mal formado");
  }
  return {read[1], static_cast<std::int64_t>(read[0].get<double>())};
}

// What a fault leaves the page: the reason, and no more input.
void end(const char* reason) {
  send_text({{"type", "end"}, {"reason", reason}, {"resumable", false}});
}

template <class F>
bool guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const ProtocolError& e) {
    end(e.what());
  } catch (const std::exception& e) {
    end("El programa terminó de forma inesperada.");
  }
  return false;
}

}  // namespace

extern "C" {

// The page's one program: it lives as long as the module, which the page drops as a whole.
EMSCRIPTEN_KEEPALIVE WebProgram* forms_create() {
  return std::make_unique<WebProgram>(programs::all(),
                                      WebProgram::Page{.send = send_text, .next = next_message})
      .release();
}

// 1: the journal was replayed; 0: a fresh start; -1: the program ended at once.
EMSCRIPTEN_KEEPALIVE int forms_start(WebProgram* program, const char* name, const char* journal,
                                     double now) {
  const std::string name_text = name;
  const std::string journal_text = journal;
  bool replayed = false;
  if (!guarded([&] {
        replayed = program->start(name_text, journal_text, static_cast<std::int64_t>(now));
      })) {
    return -1;
  }
  return replayed ? 1 : 0;
}

// 0: taken; -1: the program ended.
EMSCRIPTEN_KEEPALIVE int forms_deliver(WebProgram* program, const char* message, double now) {
  Json read = Json::parse(message, nullptr, false);
  if (read.is_discarded()) {
    end("mensaje mal formado");
    return -1;
  }
  return guarded([&] { program->deliver(std::move(read), static_cast<std::int64_t>(now)); }) ? 0
                                                                                             : -1;
}

// The journal as it stands, as a text the caller frees; null where it cannot be copied out.
EMSCRIPTEN_KEEPALIVE char* forms_journal(WebProgram* program) {
  try {
    const std::string journal = program->journal();
    auto* out = static_cast<char*>(std::malloc(journal.size() + 1));
    if (out != nullptr) std::memcpy(out, journal.c_str(), journal.size() + 1);
    return out;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // extern "C"
