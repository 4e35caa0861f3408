/*
 * Answers small questions to the system. Idle time comes from the session's D-Bus idle monitors
 * when a Wayland display is named, and otherwise from one lazily opened private X connection that
 * is queried through the XScreenSaver extension under a mutex. The UTC offset is read from
 * localtime_r. The user agent is built from a major version parsed out of a version text, with a
 * fallback when there is none. keep_awake only logs.
 */
#include "platform/system.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <gio/gio.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>

#include "platform/log.h"
#include "platform/session_idle.h"

namespace vardeko_platform {
namespace {

// Used by user_agent_for when no major is known; os_major() always gives none, so user_agent()
// carries "Version/26.0".
constexpr std::uint32_t kFallbackOsMajor = 26;
constexpr const char* kActivityReason = "Nhận tin nhắn";

// One private X connection shared by every caller, opened on first use. GTK's
// own connection belongs to the main thread; this one may be used from any
// thread under the mutex (libX11 1.8 initialises its thread support itself).
struct IdleDisplay {
  // Guards both the one-time open and every query, since each query writes into the shared info
  // buffer.
  std::mutex mutex;
  Display* display = nullptr;
  bool has_extension = false;
  XScreenSaverInfo* info = nullptr;
};

IdleDisplay& idle_display() {
  // Never deleted, so no destructor runs at exit under a thread that is still calling
  // idle_seconds.
  static IdleDisplay* state = new IdleDisplay;  // lives as long as the process
  return *state;
}

}  // namespace

std::uint64_t idle_seconds() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty WAYLAND_DISPLAY counts as unset and falls through to X.
  if (wayland != nullptr && *wayland != '\0') {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    auto seconds = session_idle_seconds(bus);
    if (bus != nullptr) g_object_unref(bus);
    // No answer from any monitor reads as 0, the same as the X path's failures.
    return seconds.value_or(0);
  }
  IdleDisplay& state = idle_display();
  std::lock_guard lock(state.mutex);
  // If DISPLAY is missing or the open fails, display stays null and the next call tries again.
  if (state.display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return 0;
    state.display = XOpenDisplay(name);
    if (state.display == nullptr) return 0;
    int event_base = 0, error_base = 0;
    // Checked only once: without the extension, info is never allocated and every later call
    // returns 0 without reopening.
    state.has_extension = XScreenSaverQueryExtension(state.display, &event_base, &error_base) != 0;
    if (state.has_extension) state.info = XScreenSaverAllocInfo();
  }
  if (!state.has_extension || state.info == nullptr) return 0;
  if (XScreenSaverQueryInfo(state.display, DefaultRootWindow(state.display), state.info) == 0) {
    return 0;
  }
  // idle is in milliseconds and the division truncates, so 42999 gives 42.
  return state.info->idle / 1000;
}

std::int32_t utc_offset_minutes() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // For example, -1830 s gives -30, not -31.
  long minutes = local.tm_gmtoff / 60;  // C++ division truncates toward zero
  // long may be wider than int32, so an offset out of range yields 0 rather than a wrapped value.
  if (minutes < std::numeric_limits<std::int32_t>::min() ||
      minutes > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(minutes);
}

std::optional<std::uint32_t> os_major_from(std::optional<std::string_view> version_text) {
  if (!version_text) return std::nullopt;
  // The length is passed, so the view need not be NUL-terminated; invalid bytes become U+FFFD, so
  // "\xff15" no longer begins with a digit.
  gchar* valid = g_utf8_make_valid(version_text->data(), static_cast<gssize>(version_text->size()));
  std::string text(valid);
  g_free(valid);
  // White space as GLib's UTF-8 reading knows it (Unicode White_Space).
  auto space = [](const char* at) { return g_unichar_isspace(g_utf8_get_char(at)); };
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  while (begin < end && space(begin)) begin = g_utf8_next_char(begin);
  // Walks back one UTF-8 character at a time, so multibyte white space such as U+2003 is trimmed
  // whole.
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (last == nullptr || !space(last)) break;
    end = last;
  }
  std::string_view trimmed(begin, static_cast<std::size_t>(end - begin));
  // Without a dot, npos keeps the whole text; ".5" leaves an empty major and so none.
  std::string_view major = trimmed.substr(0, trimmed.find('.'));
  // Only one "+" is dropped, so "++15" leaves "+15", which from_chars rejects.
  if (!major.empty() && major.front() == '+') major.remove_prefix(1);
  if (major.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [stop, error] = std::from_chars(major.data(), major.data() + major.size(), value);
  // The error check rejects "-1" and "4294967296" (out of range); the stop check rejects trailing
  // text such as "15a" or "1 5".
  if (error != std::errc{} || stop != major.data() + major.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> os_major() { return os_major_from(std::nullopt); }

std::string user_agent_for(std::optional<std::uint32_t> major) {
  return "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/" +
         std::to_string(major.value_or(kFallbackOsMajor)) + ".0 Safari/605.1.15";
}

std::string user_agent() { return user_agent_for(os_major()); }

KeepAwake keep_awake() {
  // The returned KeepAwake is empty; this log line is the only effect.
  log(LogLevel::Info, "keep-awake activity not needed on this system", {{"reason", kActivityReason}});
  return {};
}

}  // namespace vardeko_platform
