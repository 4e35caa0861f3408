/*
 * Reads the session's idle time in seconds over a D-Bus connection the caller holds. The Mutter
 * idle monitor is asked first, and the freedesktop ScreenSaver interface only if that gives
 * nothing; each is a blocking call bounded by the limit.
 */
#include "platform/session_idle.h"

namespace vardeko_platform {
namespace {

// The reply's one value, or none when the call failed or the reply has
// another shape (a monitor is outside input too).
GVariant* ask(GDBusConnection* bus, const char* name, const char* path, const char* interface,
              const char* method, const GVariantType* reply_type, std::chrono::milliseconds limit) {
  // Errors are dropped and services are not auto-started, so a missing or failing service just
  // gives null and the next one is tried.
  return g_dbus_connection_call_sync(bus, name, path, interface, method, nullptr, reply_type,
                                     G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                     static_cast<gint>(limit.count()), nullptr, nullptr);
}

}  // namespace

std::optional<std::uint64_t> session_idle_seconds(GDBusConnection* bus,
                                                  std::chrono::milliseconds limit) {
  if (bus == nullptr) return std::nullopt;
  if (GVariant* reply = ask(bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                            "org.gnome.Mutter.IdleMonitor", "GetIdletime", G_VARIANT_TYPE("(t)"),
                            limit)) {
    guint64 millis = 0;
    g_variant_get(reply, "(t)", &millis);
    g_variant_unref(reply);
    // The monitor answers in milliseconds, and the division truncates: 2999 becomes 2.
    return millis / 1000;
  }
  if (GVariant* reply = ask(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                            "org.freedesktop.ScreenSaver", "GetSessionIdleTime",
                            G_VARIANT_TYPE("(u)"), limit)) {
    guint32 seconds = 0;
    g_variant_get(reply, "(u)", &seconds);
    g_variant_unref(reply);
    return seconds;
  }
  // Neither service answered in the expected shape: the idle time is unknown, which is not zero.
  return std::nullopt;
}

}  // namespace vardeko_platform
