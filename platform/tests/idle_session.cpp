// Idle time from the X server (Xvfb here, where no input ever arrives), and
// from a Wayland session's idle monitors, faked on the test's session bus.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/session_idle.h"
#include "platform/system.h"
#include "platform/tests/session_support.h"

namespace vardeko_platform {
namespace {

using namespace std::chrono_literals;

// Xvfb receives no input, so idle time grows by at least 1 s over a 1.1 s sleep; the second read
// comes from another thread through the shared display.
TEST(IdleSeconds, GrowsWithoutInput) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: run through tests/session/run.sh";
  std::uint64_t before = idle_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::uint64_t after = 0;
  std::thread([&] { after = idle_seconds(); }).join();  // from another thread too
  EXPECT_GE(after, before + 1);
  // The upper bound fails if milliseconds were returned as seconds.
  EXPECT_LT(after, 24u * 3600u);
}

// One idle monitor on a connection of its own, answered on this thread's
// main context: the idle time it gives, or no answer at all.
class FakeMonitor {
 public:
  // Uses a connection of its own, so it is a different peer from the bus the code under test asks
  // on; with no answer, calls are held and never replied to.
  FakeMonitor(const char* name, const char* path, const char* interface, const char* method,
              const char* out, std::optional<GVariant*> answer)
      : answer_(answer ? g_variant_ref_sink(*answer) : nullptr) {
    connection_ = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // Introspection data for one method with a single out argument of the given type.
    std::string xml = std::string("<node><interface name='") + interface + "'><method name='" +
                      method + "'><arg type='" + out + "' direction='out'/></method></interface></node>";
    node_ = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
    static const GDBusInterfaceVTable vtable{&FakeMonitor::on_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(connection_, path, node_->interfaces[0], &vtable,
                                                this, nullptr, nullptr);
    // Flag 4 is D-Bus's do-not-queue; the reply is ignored.
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned != nullptr) g_variant_unref(owned);
  }
  ~FakeMonitor() {
    // Held calls are dropped without a reply; their caller has already given up at its limit.
    for (GDBusMethodInvocation* call : unanswered_) g_object_unref(call);
    g_dbus_connection_unregister_object(connection_, object_);
    // Closing the connection releases the name, so a later fake can own it.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(node_);
    if (answer_ != nullptr) g_variant_unref(answer_);
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant*, GDBusMethodInvocation* call, gpointer data) {
    auto* self = static_cast<FakeMonitor*>(data);
    // A null answer makes a hung monitor.
    if (self->answer_ == nullptr) {
      self->unanswered_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(call)));
      return;
    }
    g_dbus_method_invocation_return_value(call, self->answer_);
  }

  GVariant* answer_;
  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  std::vector<GDBusMethodInvocation*> unanswered_;
};

// Mutter answers milliseconds as type t; the ScreenSaver answers seconds as type u.
FakeMonitor* mutter(std::optional<GVariant*> answer) {
  return new FakeMonitor("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                         "org.gnome.Mutter.IdleMonitor", "GetIdletime", "t", answer);
}
FakeMonitor* screensaver(std::optional<GVariant*> answer) {
  return new FakeMonitor("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", "GetSessionIdleTime", "u", answer);
}

// Asks from another thread, as a tick does, while this one serves the fakes.
std::optional<std::uint64_t> ask(GDBusConnection* bus) {
  std::atomic<bool> done = false;
  std::optional<std::uint64_t> seconds;
  // Asks on another thread while this one iterates the main context through run_until, which is
  // what dispatches the fakes' on_call.
  std::thread asker([&] {
    // A 300 ms limit keeps the hung case short.
    seconds = session_idle_seconds(bus, 300ms);
    done = true;
  });
  testing::run_until([&] { return done.load(); }, 10s);
  asker.join();
  return seconds;
}

TEST(SessionIdle, AsksMutterFirstThenTheScreenSaverElseNothing) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // Neither name is owned yet.
  EXPECT_EQ(ask(bus), std::nullopt) << "no monitor on the bus";

  std::unique_ptr<FakeMonitor> saver(screensaver(g_variant_new("(u)", 17u)));
  EXPECT_EQ(ask(bus), 17u);

  {
    // Mutter is preferred while the ScreenSaver is still present; 42999 ms gives 42.
    std::unique_ptr<FakeMonitor> gnome(mutter(g_variant_new("(t)", guint64{42'999})));
    EXPECT_EQ(ask(bus), 42u) << "milliseconds, whole seconds";
  }
  {
    // A monitor that never answers is given up after the limit.
    std::unique_ptr<FakeMonitor> hung(mutter(std::nullopt));
    // The hung Mutter is abandoned after 300 ms and the ScreenSaver's 17 is used.
    EXPECT_EQ(ask(bus), 17u);
  }
  g_object_unref(bus);
}

}  // namespace
}  // namespace vardeko_platform
