// Screen-lock and sleep signals on a real bus. The test's session bus stands
// in for the system bus too, with a fake login manager that owns its name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/screen_lock.h"
#include "session_support.h"

namespace vardeko_platform {
namespace {

using testing::run_until;

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_31";

void answer_get_session(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer data) {
  if (g_strcmp0(method, "GetSession") == 0) ++*static_cast<int*>(data);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
}

struct LogCapture {
  std::mutex mutex;
  std::vector<std::string> lines;
  LogCapture() {
    set_log_sink([this](LogLevel, std::string_view message, const std::vector<LogField>& fields) {
      std::string line(message);
      for (const auto& [key, value] : fields) line += " " + key + "=" + value;
      std::lock_guard lock(mutex);
      lines.push_back(line);
    });
  }
  ~LogCapture() { set_log_sink(nullptr); }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

class ScreenLock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      GTEST_SKIP() << "no session bus: run through tests/session/run.sh";
    }
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    emitter_ = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(bus_, nullptr);
    ASSERT_NE(emitter_, nullptr);
  }
  void TearDown() override {
    if (emitter_) g_object_unref(emitter_);
    if (bus_) g_object_unref(bus_);
  }

  void emit(const char* path, const char* interface, const char* member, GVariant* args) {
    g_dbus_connection_emit_signal(emitter_, nullptr, path, interface, member, args, nullptr);
    g_dbus_connection_flush_sync(emitter_, nullptr, nullptr);
  }

  // A round trip on the watching connection: every match rule it sent before
  // has reached the bus.
  void sync_watcher() {
    GVariant* id = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (id) g_variant_unref(id);
  }

  GDBusConnection* bus_ = nullptr;
  GDBusConnection* emitter_ = nullptr;
};

TEST_F(ScreenLock, LockAndSleepCallBackAndUnlockAndWakeDoNot) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
      "<node><interface name='org.freedesktop.login1.Manager'>"
      "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
      "</interface></node>",
      nullptr);
  int lookups = 0;
  const GDBusInterfaceVTable vtable{answer_get_session, nullptr, nullptr, {}};
  guint object = g_dbus_connection_register_object(emitter_, "/org/freedesktop/login1",
                                                   node->interfaces[0], &vtable, &lookups, nullptr,
                                                   nullptr);
  guint name = g_bus_own_name_on_connection(emitter_, "org.freedesktop.login1",
                                            G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                                            nullptr);
  sync_watcher();
  run_until([&] {  // the name is ours once the bus has answered
    GVariant* r = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.login1"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean owned = FALSE;
    if (r) {
      g_variant_get(r, "(b)", &owned);
      g_variant_unref(r);
    }
    return owned != FALSE;
  });

  LogCapture logs;
  // The watch outlives the test: its callback owns what it touches.
  auto calls = std::make_shared<int>(0);
  watch_screen_lock(bus_, bus_, [calls] { ++*calls; }, std::chrono::milliseconds(400));
  ASSERT_TRUE(run_until([&] { return lookups == 1; }));
  testing::run_for(std::chrono::milliseconds(100));  // the answer subscribes to Lock
  sync_watcher();

  emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", FALSE));
  emit("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
       g_variant_new("(b)", TRUE));
  emit("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", g_variant_new("(b)", TRUE));
  emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
       g_variant_new("(b)", FALSE));
  emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
       g_variant_new("(b)", TRUE));
  emit("/org/freedesktop/login1/session/_32", "org.freedesktop.login1.Session", "Lock", nullptr);
  emit(kSessionPath, "org.freedesktop.login1.Session", "Lock", nullptr);
  // Signals from one sender arrive in order: once the sleep has called back,
  // every earlier one has been seen. The lock told three times (two screen
  // savers and login1) calls back once; the sleep once.
  ASSERT_TRUE(run_until([&] { return *calls >= 2; }));
  testing::run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(*calls, 2);

  // Unlocked, then locked again at once: a new lock.
  emit(kSessionPath, "org.freedesktop.login1.Session", "Unlock", nullptr);
  emit(kSessionPath, "org.freedesktop.login1.Session", "Lock", nullptr);
  ASSERT_TRUE(run_until([&] { return *calls >= 3; }));
  // After the window, a lock signal without an unlock seen is a new lock too.
  testing::run_for(std::chrono::milliseconds(500));
  emit("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", g_variant_new("(b)", TRUE));
  ASSERT_TRUE(run_until([&] { return *calls >= 4; }));
  testing::run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(*calls, 4);

  // No screen saver owns its name on the test bus: said once.
  ASSERT_TRUE(run_until([&] {
    std::lock_guard lock(logs.mutex);
    return !logs.lines.empty();
  }));
  testing::run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(logs.take(), std::vector<std::string>{
                             "screen lock signals unavailable bus=session error=no screen saver service"});

  g_bus_unown_name(name);
  g_dbus_connection_unregister_object(emitter_, object);
  g_dbus_node_info_unref(node);
}

TEST_F(ScreenLock, MissingBusesAreLoggedAndIgnored) {
  LogCapture logs;
  watch_screen_lock(nullptr, nullptr, [] {});
  EXPECT_EQ(logs.take(), (std::vector<std::string>{
                             "screen lock signals unavailable bus=session error=no connection",
                             "screen lock signals unavailable bus=system error=no connection"}));
}

}  // namespace
}  // namespace vardeko_platform
