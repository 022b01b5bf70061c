// Starts a command on the X display and times it from exec to its first top-level window
// mapped (the MapNotify that the server sends to the root), matched to the process by
// _NET_WM_PID. Optionally stays to measure the process while it sits idle.
//
//   bench-launch start CMD...          prints: map_ms
//   bench-launch idle SECONDS CMD...   prints: map_ms rss_kb cpu_ms switches threads
//   bench-launch keep CMD...           prints: pid map_ms, and leaves the process running

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMapTimeout = std::chrono::seconds(30);
// After the map, the first paint and whatever Qt defers to the event loop settle, and the
// caret, which blinks for 10 s after the last key or click, comes to rest.
constexpr auto kSettle = std::chrono::milliseconds(11500);

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

int fail(const char* what) {
  std::fprintf(stderr, "bench-launch: %s\n", what);
  return 1;
}

std::optional<std::uint32_t> window_pid(xcb_connection_t* c, xcb_atom_t atom, xcb_window_t w) {
  const Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
  if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
  std::uint32_t pid = 0;
  std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
  return pid;
}

// Waits for a top-level window of `pid` to be mapped; the time of the event, or nothing if
// the process ended or the wait timed out.
std::optional<Clock::time_point> wait_mapped(xcb_connection_t* c, xcb_window_t root,
                                             xcb_atom_t pid_atom, pid_t pid) {
  const auto deadline = Clock::now() + kMapTimeout;
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  while (Clock::now() < deadline) {
    while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
      if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
      const auto when = Clock::now();
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
      if (map->event != root || map->override_redirect) continue;
      if (window_pid(c, pid_atom, map->window) == static_cast<std::uint32_t>(pid)) return when;
    }
    if (xcb_connection_has_error(c)) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;
    poll(&fd, 1, 20);
  }
  return std::nullopt;
}

struct TaskCounts {
  std::uint64_t cpu_ns = 0;
  std::uint64_t switches = 0;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::uint64_t status_field(const std::string& status, std::string_view key) {
  const auto at = status.find(key);
  if (at == std::string::npos) return 0;
  return std::strtoull(status.c_str() + at + key.size(), nullptr, 10);
}

// Per thread: run time from schedstat (ns), else utime + stime from stat (clock ticks);
// voluntary plus involuntary context switches.
std::map<int, TaskCounts> sample_tasks(pid_t pid) {
  std::map<int, TaskCounts> tasks;
  const std::filesystem::path dir = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    TaskCounts counts;
    const std::string sched = read_file(entry.path() / "schedstat");
    if (!sched.empty()) {
      counts.cpu_ns = std::strtoull(sched.c_str(), nullptr, 10);
    } else {
      const std::string stat = read_file(entry.path() / "stat");
      const auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 2));
      std::string skip;
      for (int i = 0; i < 11; ++i)
        fields >> skip;  // state .. cmajflt
      std::uint64_t utime = 0;
      std::uint64_t stime = 0;
      fields >> utime >> stime;
      counts.cpu_ns = (utime + stime) * (1'000'000'000ULL / sysconf(_SC_CLK_TCK));
    }
    const std::string status = read_file(entry.path() / "status");
    counts.switches = status_field(status, "\nvoluntary_ctxt_switches:") +
                      status_field(status, "\nnonvoluntary_ctxt_switches:");
    tasks[std::stoi(entry.path().filename().string())] = counts;
  }
  return tasks;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 3 ? argv[1] : "";
  const bool idle = mode == "idle";
  const int first = idle ? 3 : 2;
  if ((mode != "start" && mode != "keep" && !idle) || argc <= first) {
    std::fputs("usage: bench-launch start|keep CMD... | bench-launch idle SECONDS CMD...\n",
               stderr);
    return 2;
  }
  const int seconds = idle ? std::atoi(argv[2]) : 0;

  int screen_number = 0;
  const Connection c(xcb_connect(nullptr, &screen_number));
  if (xcb_connection_has_error(c.get())) return fail("no X display");
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screen_number; ++i)
    xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c.get(), root, XCB_CW_EVENT_MASK, &mask);
  const char atom_name[] = "_NET_WM_PID";
  const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      c.get(), xcb_intern_atom(c.get(), 0, sizeof atom_name - 1, atom_name), nullptr));
  if (!atom) return fail("cannot intern _NET_WM_PID");

  pid_t pid = 0;
  const auto started = Clock::now();
  if (posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
    return fail("cannot start the command");
  }
  const auto mapped = wait_mapped(c.get(), root, atom->atom, pid);
  if (!mapped) {
    stop(pid);
    return fail("the window was not mapped");
  }
  const double map_ms = std::chrono::duration<double, std::milli>(*mapped - started).count();

  if (mode == "keep") {
    std::printf("%d %.2f\n", pid, map_ms);
    return 0;
  }
  if (mode == "start") {
    stop(pid);
    std::printf("%.2f\n", map_ms);
    return 0;
  }

  std::this_thread::sleep_until(*mapped + kSettle);
  const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  const std::uint64_t rss_kb = status_field(status, "\nVmRSS:");
  const auto before = sample_tasks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto after = sample_tasks(pid);
  stop(pid);

  TaskCounts spent;
  for (const auto& [tid, now] : after) {
    const auto was = before.find(tid);
    const TaskCounts then = was == before.end() ? TaskCounts{} : was->second;
    spent.cpu_ns += now.cpu_ns - then.cpu_ns;
    spent.switches += now.switches - then.switches;
  }
  std::printf("%.2f %llu %.3f %llu %zu\n", map_ms, static_cast<unsigned long long>(rss_kb),
              static_cast<double>(spent.cpu_ns) / 1e6,
              static_cast<unsigned long long>(spent.switches), after.size());
  return 0;
}
