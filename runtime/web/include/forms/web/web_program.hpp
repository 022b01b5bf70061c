#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "forms/web/web_kinds.hpp"

namespace forms {
class Form;
struct ProgramEntry;
}  // namespace forms

namespace forms::web {

class WebHost;

// A message of the page and the time on the page's clock (ms) when it came.
struct Incoming {
  Json message;
  std::int64_t now = 0;
};

// One program run in the page itself, on the web host: the page's messages in, the host's out,
// each handled to its end. It journals the user's actions with their times, which is all a
// reload needs: the ticks between them follow from the times, on each timer's grid.
class WebProgram {
 public:
  struct Page {
    // Every message for the page: the host's, {type: "wake", at} and {type: "journal"}, which
    // tells that the journal has changed since the page last read it (journal()).
    std::function<void(const Json&)> send;
    // The page's next message, waited for: asked only while a message box is open.
    std::function<Incoming()> next;
  };

  WebProgram(std::span<const ProgramEntry> programs, Page page);
  ~WebProgram();
  WebProgram(const WebProgram&) = delete;
  WebProgram& operator=(const WebProgram&) = delete;

  // Opens program at now; given a journal this build wrote for it, replays it up to now and
  // shows the window it leaves, with its open message boxes. A journal that does not read or does
  // not replay is set aside and the program starts afresh. Whether a journal was replayed. Throws
  // ProtocolError for a program the registry does not hold.
  bool start(std::string_view program, std::string_view journal, std::int64_t now);
  // One message of the page: an action, or {type: "time", now}. Throws ProtocolError for what
  // no page of ours sends.
  void deliver(Json message, std::int64_t now);
  // The journal as it stands, for start() after a reload: every action taken so far, the one a
  // handler is still running (waiting in a message box) included. Read when the page stores it,
  // not at every action: it grows with the session.
  std::string journal();

 private:
  struct Queued {
    Incoming in;
    std::uint64_t id;
  };
  struct Journal;

  void open(const ProgramEntry& entry, std::int64_t now);
  void close();
  bool replay(const ProgramEntry& entry, std::string_view journal, std::int64_t now);
  void replayed();
  void enqueue(Incoming in);
  void run();
  void step();
  void wait(const std::function<bool()>& done);
  void send(const Json& message);
  void journal_changed();

  std::span<const ProgramEntry> programs_;
  Page page_;
  std::unique_ptr<WebHost> host_;
  // Destroyed before the host: the program, then the form.
  std::unique_ptr<Form> form_;
  std::shared_ptr<void> program_;
  std::unique_ptr<Journal> journal_;
  std::deque<Queued> queue_;
  std::uint64_t next_id_ = 0;
  std::int64_t clock_ = 0;
  // Replaying a journal: nothing goes to the page until it has replayed whole.
  bool replaying_ = false;
  // The page was told that the journal changed and has not read it since.
  bool journal_told_ = false;
};

}  // namespace forms::web
