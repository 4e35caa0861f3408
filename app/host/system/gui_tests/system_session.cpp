// The system services against a real session: an X display (Xvfb) and a
// private session bus, started by tests/session/run.sh. A small
// notification server on that bus records what libnotify sends and plays the
// user's click; the real notification-daemon shows that posting works with
// it too; key presses come through the XTest extension.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/host/system/global_shortcuts.h"
#include "app/host/system/notifier.h"
#include "platform/tests/session_support.h"

// Last: Xlib's macros (None, True, Status…) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vardeko_lib::system {
namespace {

using namespace std::chrono_literals;
using vardeko_platform::testing::run_for;
using vardeko_platform::testing::run_until;
using Extras = desktop::Notifier::Extras;

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = R"(<node>
  <interface name='org.freedesktop.Notifications'>
    <method name='GetCapabilities'><arg type='as' direction='out'/></method>
    <method name='Notify'>
      <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
      <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>
      <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>
    </method>
    <method name='CloseNotification'><arg type='u' direction='in'/></method>
    <method name='GetServerInformation'>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
    </method>
    <signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>
    <signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>
  </interface>
</node>)";

// A notification server on its own thread and bus connection, so that a
// caller waiting for its answer on the main thread cannot block it.
class FakeServer {
 public:
  struct Posted {
    std::string app, summary, body;
    std::vector<std::string> actions;
  };

  explicit FakeServer(std::vector<std::string> caps) : caps_(std::move(caps)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [this] { return ready_; });
  }
  ~FakeServer() {
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }
  // Whether it owns the name. It also lets the main thread hear of the new
  // owner first, as a running application would before its next post.
  bool ready() const {
    run_for(300ms);
    return owned_;
  }

  std::vector<Posted> posted() {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  void signal(const char* name, GVariant* args) {
    g_dbus_connection_emit_signal(connection_, nullptr, kPath, kName, name, args, nullptr);
  }

 private:
  void serve() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeServer::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, kPath, node->interfaces[0], &vtable, this,
                                      nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) {
      guint32 code = 0;
      g_variant_get(reply, "(u)", &code);
      owned_ = code == 1;
      g_variant_unref(reply);
    }
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* args, GDBusMethodInvocation* call,
                      gpointer data) {
    auto* self = static_cast<FakeServer*>(data);
    std::string name = method;
    if (name == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      for (const auto& cap : self->caps_) g_variant_builder_add(&caps, "s", cap.c_str());
      g_dbus_method_invocation_return_value(call, g_variant_new("(as)", &caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(call,
                                            g_variant_new("(ssss)", "fake", "vardeko", "1", "1.2"));
    } else if (name == "Notify") {
      const gchar *app, *icon, *summary, *body;
      guint32 replaces;
      GVariantIter* actions;
      GVariant* hints;
      gint32 timeout;
      g_variant_get(args, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions,
                    &hints, &timeout);
      Posted posted{app, summary, body, {}};
      const gchar* action;
      while (g_variant_iter_next(actions, "&s", &action)) posted.actions.emplace_back(action);
      g_variant_iter_free(actions);
      g_variant_unref(hints);
      {
        std::lock_guard lock(self->mutex_);
        self->posted_.push_back(std::move(posted));
      }
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 7u));
    } else {
      g_dbus_method_invocation_return_value(call, nullptr);
    }
  }

  std::vector<std::string> caps_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::vector<Posted> posted_;
};

struct Heard {
  std::vector<std::pair<std::string, Extras>> actions;
  std::function<void(const std::string&, const Extras&)> listener() {
    return [this](const std::string& action, const Extras& extras) {
      actions.emplace_back(action, extras);
    };
  }
};

// Posts from a thread of its own, as the actor does: the server's signals
// must still reach the main thread.
desktop::Outcome post_elsewhere(LibnotifyNotifier& notifier, const std::string& title,
                                const std::string& body, const Extras& extras) {
  desktop::Outcome outcome;
  std::thread([&] { outcome = notifier.post(title, body, extras); }).join();
  return outcome;
}

TEST(Notifications, PostingWithoutAServerFails) {
  LibnotifyNotifier notifier("Vardeko");
  auto posted = notifier.post("Zalo Lan", "Lan: xin chào", {{"account", "a1"}});
  ASSERT_FALSE(posted);
  EXPECT_FALSE(posted.error().empty());
}

TEST(Notifications, ClickOnTheNotificationComesBackWithItsExtras) {
  FakeServer server({"actions", "body", "body-markup"});
  ASSERT_TRUE(server.ready());
  LibnotifyNotifier notifier("Vardeko");
  Heard heard;
  ASSERT_TRUE(notifier.listen(heard.listener()));

  auto posted = post_elsewhere(notifier, "Zalo Lan", "Lan: <b>xin chào</b> & tạm biệt",
                               {{"account", "a1"}, {"tag", "n4"}});
  ASSERT_TRUE(posted) << posted.error();
  ASSERT_EQ(server.posted().size(), 1u);
  FakeServer::Posted sent = server.posted()[0];
  EXPECT_EQ(sent.app, "Vardeko");
  EXPECT_EQ(sent.summary, "Zalo Lan");
  // The server reads markup: the page's text reaches it as text.
  EXPECT_EQ(sent.body, "Lan: &lt;b&gt;xin chào&lt;/b&gt; &amp; tạm biệt");
  EXPECT_EQ(sent.actions, (std::vector<std::string>{"default", "Mở"}));

  server.signal("ActionInvoked", g_variant_new("(us)", 7u, "default"));
  ASSERT_TRUE(run_until([&] { return !heard.actions.empty(); }, 10s));
  EXPECT_EQ(heard.actions[0].first, "tap");
  EXPECT_EQ(heard.actions[0].second, (Extras{{"account", "a1"}, {"tag", "n4"}}));

  // Once the server has closed it, a late action finds nothing.
  server.signal("NotificationClosed", g_variant_new("(uu)", 7u, 2u));
  run_for(300ms);
  server.signal("ActionInvoked", g_variant_new("(us)", 7u, "default"));
  run_for(300ms);
  EXPECT_EQ(heard.actions.size(), 1u);
}

TEST(Notifications, BodyGoesAsItIsToAServerWithoutMarkup) {
  FakeServer server({"actions", "body"});
  ASSERT_TRUE(server.ready());
  LibnotifyNotifier notifier("Vardeko");
  auto posted = post_elsewhere(notifier, "Nhà", "a < b & c", {{"account", "a2"}});
  ASSERT_TRUE(posted) << posted.error();
  ASSERT_EQ(server.posted().size(), 1u);
  EXPECT_EQ(server.posted()[0].body, "a < b & c");
}

TEST(Notifications, PostingWorksWithNotificationDaemon) {
  const char* daemon = "/usr/lib/notification-daemon/notification-daemon";
  if (!g_file_test(daemon, G_FILE_TEST_IS_EXECUTABLE))
    GTEST_SKIP() << "notification-daemon is not installed";
  GPid pid = 0;
  gchar* argv[] = {const_cast<gchar*>(daemon), nullptr};
  ASSERT_TRUE(
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid, nullptr));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  auto owned = [&] {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, nullptr);
    gboolean has = FALSE;
    if (reply != nullptr) {
      g_variant_get(reply, "(b)", &has);
      g_variant_unref(reply);
    }
    return has == TRUE;
  };
  bool up = run_until(owned, 10s);
  if (up) {
    LibnotifyNotifier notifier("Vardeko");
    auto posted = post_elsewhere(notifier, "Zalo Lan", "Lan: xin chào", {{"account", "a1"}});
    EXPECT_TRUE(posted) << posted.error();
  }
  kill(pid, SIGTERM);
  g_spawn_close_pid(pid);
  run_until([&] { return !owned(); }, 5s);
  g_object_unref(bus);
  ASSERT_TRUE(up) << "notification-daemon did not take the bus name";
}

// Presses keys on the display through XTest, from a connection of its own.
void press(std::initializer_list<KeySym> keys) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  for (KeySym key : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, 0);
  XSync(display, False);
  XCloseDisplay(display);
}

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "no display";
  }
};

TEST_F(Shortcuts, PressedShortcutRunsItsHandlerUntilUnregistered) {
  KeybinderShortcuts shortcuts;
  int pressed = 0;
  ASSERT_TRUE(shortcuts.register_shortcut("CommandOrControl+Shift+O", [&] { ++pressed; }));
  press({XK_Control_L, XK_Shift_L, XK_o});
  ASSERT_TRUE(run_until([&] { return pressed == 1; }, 10s));

  ASSERT_TRUE(shortcuts.unregister_all());
  press({XK_Control_L, XK_Shift_L, XK_o});
  run_for(300ms);
  EXPECT_EQ(pressed, 1);
}

TEST_F(Shortcuts, ShortcutTakenByAnotherApplicationFails) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  KeyCode t = XKeysymToKeycode(other, XK_t);
  XGrabKey(other, t, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  XSync(other, False);

  KeybinderShortcuts shortcuts;
  auto taken = shortcuts.register_shortcut("Ctrl+Alt+T", [] {});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "the shortcut Ctrl+Alt+T is taken by another application");
  auto unknown = shortcuts.register_shortcut("Ctrl+Nope", [] {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "invalid shortcut \"Ctrl+Nope\": unknown key \"Nope\"");

  XCloseDisplay(other);
  EXPECT_TRUE(shortcuts.register_shortcut("Ctrl+Alt+T", [] {})) << "free again once released";
}

}  // namespace
}  // namespace vardeko_lib::system

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
