#include "platform/web_process_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

std::optional<std::uint64_t> resident_bytes(int pid) {
  auto statm = read_proc("/proc/" + std::to_string(pid) + "/statm", 256);
  if (!statm) return std::nullopt;
  // "size resident shared text lib data dt", in pages.
  std::optional<std::uint64_t> resident;
  int field = 0;
  each_number(*statm, [&](std::uint64_t value) {
    if (++field == 2) resident = value;
    return field < 2;
  });
  if (!resident) return std::nullopt;
  return *resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

WebProcessMemoryWatch::WebProcessMemoryWatch(std::string marker) : marker_(std::move(marker)) {}

WebProcessMemoryWatch::~WebProcessMemoryWatch() {
  if (source_ != 0) g_source_remove(source_);
}

void WebProcessMemoryWatch::start() {
  if (source_ == 0) source_ = g_timeout_add_seconds(1, on_tick, this);
}

std::vector<int> WebProcessMemoryWatch::check() {
  std::vector<int> ended;
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t limit = std::uint64_t{g_limit_mib.load()} << 20;
  std::unordered_map<int, Seen> seen;
  for (int pid : child_web_processes()) {
    auto it = seen_.find(pid);
    Seen entry = it == seen_.end() ? Seen{false, now} : it->second;
    if (!entry.watched && now - entry.first < kClassifyWithin) {
      entry.watched = maps_file(pid, marker_);
    }
    seen.emplace(pid, entry);
    if (!entry.watched) continue;
    auto resident = resident_bytes(pid);
    if (!resident || *resident <= limit) continue;
    // SIGKILL: a page past its limit gets no chance to allocate more.
    if (::kill(pid, SIGKILL) == 0) {
      ended.push_back(pid);
      log(LogLevel::Warn, "web process ended past its memory limit",
          {{"pid", std::to_string(pid)},
           {"resident_mib", std::to_string(*resident >> 20)},
           {"limit_mib", std::to_string(limit >> 20)}});
    }
  }
  // Processes that are gone are forgotten, so a new one under an old number
  // is looked at afresh.
  seen_ = std::move(seen);
  return ended;
}

}  // namespace vardeko_platform
