#include "platform/screen_lock.h"

#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "platform/log.h"

namespace vardeko_platform {
namespace {

// The callback with what it needs to tell one lock from the next. Its
// signals come to the thread that subscribed (the main thread).
struct Watch {
  ScreenLockCallback callback;
  std::chrono::milliseconds same_lock;
  std::optional<gint64> last_lock_us;  // monotonic time of the last lock told
};
using SharedCallback = std::shared_ptr<Watch>;

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kLogin1Path = "/org/freedesktop/login1";
constexpr const char* kLogin1Manager = "org.freedesktop.login1.Manager";
constexpr const char* kLogin1Session = "org.freedesktop.login1.Session";

// The connections watched stay open for the life of the process: GLib keeps
// its bus singletons only while someone holds them.
void keep(GDBusConnection* bus) {
  static auto* kept = new std::vector<GDBusConnection*>;
  kept->push_back(G_DBUS_CONNECTION(g_object_ref(bus)));
}

void unavailable(const char* bus, const std::string& error) {
  log(LogLevel::Warn, "screen lock signals unavailable", {{"bus", bus}, {"error", error}});
}

void delete_callback(gpointer data) { delete static_cast<SharedCallback*>(data); }

// The signals with a boolean argument call back only for true (locked, going
// to sleep), those without arguments always; an unlock ends the lock.
void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
               GVariant* parameters, gpointer data) {
  Watch& watch = **static_cast<SharedCallback*>(data);
  std::string_view name = member;
  if (name == "Unlock") {
    watch.last_lock_us.reset();
    return;
  }
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    if (!active) {
      if (name == "ActiveChanged") watch.last_lock_us.reset();
      return;
    }
  }
  if (name != "PrepareForSleep") {
    gint64 now = g_get_monotonic_time();
    auto window_us = std::chrono::duration_cast<std::chrono::microseconds>(watch.same_lock).count();
    if (watch.last_lock_us && now - *watch.last_lock_us < window_us) return;
    watch.last_lock_us = now;
  }
  if (watch.callback) watch.callback();
}

void subscribe(GDBusConnection* bus, const char* interface, const char* member, const char* path,
               const SharedCallback& callback) {
  // No sender filter: the services' well-known names are not owned by the
  // senders' unique names in every desktop, and a forged signal can only lock.
  g_dbus_connection_signal_subscribe(bus, nullptr, interface, member, path, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
                                     new SharedCallback(callback), delete_callback);
}

struct SessionLookup {
  SharedCallback callback;
  GDBusConnection* bus;
};

void on_session_path(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<SessionLookup> lookup(static_cast<SessionLookup*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    unavailable("system", error->message);
    g_error_free(error);
  } else {
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    subscribe(lookup->bus, kLogin1Session, "Lock", path, lookup->callback);
    subscribe(lookup->bus, kLogin1Session, "Unlock", path, lookup->callback);
    g_variant_unref(reply);
  }
  g_object_unref(lookup->bus);
}

struct OwnerCheck {
  int pending = 2;
  bool any_owned = false;
};

void on_has_owner(GObject* source, GAsyncResult* result, gpointer data) {
  auto* check = static_cast<OwnerCheck*>(data);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply != nullptr) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    check->any_owned = check->any_owned || owned;
    g_variant_unref(reply);
  }
  if (--check->pending > 0) return;
  if (!check->any_owned) unavailable("session", "no screen saver service");
  delete check;
}

void watch_session(GDBusConnection* bus, const SharedCallback& callback) {
  keep(bus);
  subscribe(bus, "org.freedesktop.ScreenSaver", "ActiveChanged", nullptr, callback);
  subscribe(bus, "org.gnome.ScreenSaver", "ActiveChanged", nullptr, callback);
  auto* check = new OwnerCheck;
  for (const char* name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}) {
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                           G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_has_owner,
                           check);
  }
}

void watch_system(GDBusConnection* bus, const SharedCallback& callback) {
  keep(bus);
  subscribe(bus, kLogin1Manager, "PrepareForSleep", kLogin1Path, callback);
  // "auto" is the login session this process belongs to; its Lock signal is
  // sent when the session is locked (loginctl lock-session, the desktop).
  g_dbus_connection_call(bus, kLogin1, kLogin1Path, kLogin1Manager, "GetSession",
                         g_variant_new("(s)", "auto"), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_session_path,
                         new SessionLookup{callback, G_DBUS_CONNECTION(g_object_ref(bus))});
}

struct BusRequest {
  SharedCallback callback;
  bool session;
};

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BusRequest> request(static_cast<BusRequest*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    unavailable(request->session ? "session" : "system", error->message);
    g_error_free(error);
    return;
  }
  if (request->session) {
    watch_session(bus, request->callback);
  } else {
    watch_system(bus, request->callback);
  }
  g_object_unref(bus);
}

}  // namespace

void watch_screen_lock(GDBusConnection* session, GDBusConnection* system,
                       ScreenLockCallback callback, std::chrono::milliseconds same_lock) {
  auto shared = std::make_shared<Watch>(std::move(callback), same_lock, std::nullopt);
  if (session != nullptr) {
    watch_session(session, shared);
  } else {
    unavailable("session", "no connection");
  }
  if (system != nullptr) {
    watch_system(system, shared);
  } else {
    unavailable("system", "no connection");
  }
}

void on_screen_lock(ScreenLockCallback callback) {
  auto shared = std::make_shared<Watch>(std::move(callback), kSameLock, std::nullopt);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new BusRequest{shared, true});
  g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, on_bus, new BusRequest{shared, false});
}

}  // namespace vardeko_platform
