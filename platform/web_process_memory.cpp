#include "platform/web_process_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>

#include "platform/log.h"

namespace vardeko_platform {
namespace {

// Ended when the footprint passes the limit itself.
constexpr double kKillThreshold = 1.0;
// Caches are let go from 1 GiB on, and harder from 1.5 GiB: where WebKit
// starts on its own (a third and a half of 3 GiB), so a large web client is
// not pressed more than it would be without a limit.
constexpr double kConservativeThreshold = 0.5;
constexpr double kStrictThreshold = 0.75;

// What the kernel shows as the name of WebKit's web process (cut to 15 bytes).
constexpr std::string_view kWebProcessName = "WebKitWebProces";
// A web process maps the extension while it starts; one that still has not
// after this long never will.
constexpr auto kClassifyWithin = std::chrono::seconds(10);

std::atomic<unsigned> g_limit_mib{kWebProcessMemoryLimitMiB};

// The whole of a small /proc file, up to `limit` bytes; none when it cannot be read.
std::optional<std::string> read_proc(const std::string& path, std::size_t limit = 4096) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The numbers of a text of space-separated decimals, in order.
template <typename F>
void each_number(std::string_view text, F&& f) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p < '0' || *p > '9')) ++p;
    std::uint64_t value = 0;
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || next == p) break;
    if (!f(value)) return;
    p = next;
  }
}

bool maps_file(int pid, std::string_view marker) {
  // The map of a web process is some hundreds of KiB; read at most 4 MiB.
  auto maps = read_proc("/proc/" + std::to_string(pid) + "/maps", std::size_t{4} << 20);
  if (!maps) return false;
  std::string_view text = *maps;
  for (std::size_t at = text.find(marker); at != std::string_view::npos;
       at = text.find(marker, at + 1)) {
    const std::size_t after = at + marker.size();
    if (after == text.size() || text[after] == '\n') return true;
  }
  return false;
}

// The system calls themselves: glibc 2.36's <sys/pidfd.h> declares its
// wrappers without C linkage, so C++ cannot call them.
int pidfd_open(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_kill(int pidfd) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0));
}

// Whether the process of a pidfd has ended (a zombie has). An error counts as
// ended: such a process is not to be signalled.
bool has_ended(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

// A pidfd of the child web process now under `pid`, or -1. The number came
// from a list read a moment ago; by now that process may have ended and been
// reaped and the number taken by another. So the process the pidfd holds is
// looked at after it is opened: it must still be our web process, and must
// not have ended by the time it was looked at, or what was read could be of
// yet another process under the number.
int open_web_process(int pid, int self) {
  const int pidfd = pidfd_open(pid);
  if (pidfd < 0) return -1;
  auto stat = read_proc("/proc/" + std::to_string(pid) + "/stat", 1024);
  auto parsed = stat ? parse_process_stat(*stat) : std::nullopt;
  if (parsed && parsed->parent == self && parsed->name.starts_with(kWebProcessName) &&
      !has_ended(pidfd))
    return pidfd;
  ::close(pidfd);
  return -1;
}

gboolean on_tick(gpointer data) {
  static_cast<WebProcessMemoryWatch*>(data)->check();
  return G_SOURCE_CONTINUE;
}

}  // namespace

WebKitMemoryPressureSettings* web_process_memory_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, g_limit_mib.load());
  // The strict one first: each must stay above the conservative one.
  webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictThreshold);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeThreshold);
  webkit_memory_pressure_settings_set_kill_threshold(settings, kKillThreshold);
  return settings;
}

unsigned web_process_memory_limit_mib() { return g_limit_mib.load(); }

void set_web_process_memory_limit_for_testing(unsigned mib) {
  g_limit_mib.store(mib == 0 ? kWebProcessMemoryLimitMiB : mib);
}

std::vector<int> child_web_processes() {
  std::vector<int> out;
  // A child is listed under the thread that started it.
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return out;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
    auto children = read_proc(std::string("/proc/self/task/") + task->d_name + "/children");
    if (!children) continue;
    each_number(*children, [&](std::uint64_t pid) {
      if (pid == 0 || pid > 0x3fffffff) return true;
      auto name = read_proc("/proc/" + std::to_string(pid) + "/comm", 64);
      if (name && name->starts_with(kWebProcessName)) out.push_back(static_cast<int>(pid));
      return true;
    });
  }
  ::closedir(tasks);
  return out;
}

std::optional<std::uint64_t> held_memory_bytes(std::string_view status) {
  // Lines of "Field:\t  1234 kB". The kernel counts the three apart, so
  // none of them is within another.
  constexpr std::string_view kFields[] = {"RssAnon:", "RssShmem:", "VmSwap:"};
  std::uint64_t total = 0;
  for (std::string_view field : kFields) {
    std::size_t at = status.find(field);
    while (at != std::string_view::npos && at != 0 && status[at - 1] != '\n')
      at = status.find(field, at + 1);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = status.substr(at + field.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    std::uint64_t kib = 0;
    auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    if (ec != std::errc() || !std::string_view(next, rest.data() + rest.size()).starts_with(" kB"))
      return std::nullopt;
    if (kib > (std::uint64_t{1} << 44)) return std::nullopt;  // beyond any machine: not a count
    total += kib << 10;
  }
  return total;
}

std::optional<std::uint64_t> process_held_memory_bytes(int pid) {
  auto status = read_proc("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  return held_memory_bytes(*status);
}

std::optional<ProcessStat> parse_process_stat(std::string_view stat) {
  // "pid (name) state ppid …": the name may hold spaces and parentheses of
  // its own, and ends at the last ')'.
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  // " S 1234 …"
  if (rest.size() < 4 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
  rest.remove_prefix(3);
  int parent = 0;
  auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
  if (ec != std::errc() || next == rest.data() || parent < 0) return std::nullopt;
  return ProcessStat{parent, std::string(stat.substr(open + 1, close - open - 1))};
}

WebProcessMemoryWatch::WebProcessMemoryWatch(std::string marker) : marker_(std::move(marker)) {}

WebProcessMemoryWatch::~WebProcessMemoryWatch() {
  if (source_ != 0) g_source_remove(source_);
  for (auto& [pid, entry] : seen_) ::close(entry.pidfd);
}

void WebProcessMemoryWatch::start() {
  if (source_ == 0) source_ = g_timeout_add_seconds(1, on_tick, this);
}

std::vector<int> WebProcessMemoryWatch::check() {
  std::vector<int> ended;
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t limit = std::uint64_t{g_limit_mib.load()} << 20;
  const int self = static_cast<int>(::getpid());
  std::unordered_map<int, Seen> seen;
  for (int pid : child_web_processes()) {
    if (seen.contains(pid)) continue;
    Seen entry;
    if (auto it = seen_.find(pid); it != seen_.end()) {
      entry = it->second;
      seen_.erase(it);
      // The process seen before under this number has ended: the number may
      // be another's now, looked at afresh.
      if (has_ended(entry.pidfd)) {
        ::close(entry.pidfd);
        entry = Seen{};
      }
    }
    if (entry.pidfd < 0) {
      entry.pidfd = open_web_process(pid, self);
      if (entry.pidfd < 0) continue;
      entry.first = now;
    }
    if (!entry.watched && now - entry.first < kClassifyWithin) {
      entry.watched = maps_file(pid, marker_);
    }
    const Seen& kept = seen.emplace(pid, entry).first->second;
    if (!kept.watched) continue;
    auto held = process_held_memory_bytes(pid);
    if (!held || *held <= limit) continue;
    // Read under the number: only while the process lives was it its own.
    if (has_ended(kept.pidfd)) continue;
    // SIGKILL: a page past its limit gets no chance to allocate more.
    if (pidfd_kill(kept.pidfd) == 0) {
      ended.push_back(pid);
      log(LogLevel::Warn, "web process ended past its memory limit",
          {{"pid", std::to_string(pid)},
           {"held_mib", std::to_string(*held >> 20)},
           {"limit_mib", std::to_string(limit >> 20)}});
    }
  }
  // Processes that are gone are let go, with their pidfds.
  for (auto& [pid, entry] : seen_) ::close(entry.pidfd);
  seen_ = std::move(seen);
  return ended;
}

}  // namespace vardeko_platform
