// The system services against a real session: an X display (Xvfb) and a
// private session bus, started by tests/session/run.sh. A small
// notification server on that bus records what libnotify sends and plays the
// user's click; the real notification-daemon shows that posting works with
// it too; key presses come through the XTest extension.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <optional>
#include <mutex>
#include <thread>

#include "app/host/system/global_shortcuts.h"
#include "app/host/system/notifier.h"
#include "app/host/system/portal_shortcuts.h"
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

// The well-known notification name and object path that libnotify calls; FakeServer owns them on
// its own connection.
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Introspection data for the fake server; only its single interface, interfaces[0], is registered.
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

// A connection of its own to the session bus, served on a thread of its own
// and owning `name`, so that a caller waiting for an answer on the main
// thread cannot block it. `setup` registers the objects there first;
// `teardown` runs there last.
class BusThread {
 public:
  // Starts the thread, then waits up to 10 s for serve() to set ready_ after trying to take the
  // name; on timeout it carries on, and ready() reports owned_ as it stands.
  BusThread(const char* name, std::function<void(GDBusConnection*)> setup,
            std::function<void()> teardown)
      : name_(name), setup_(std::move(setup)), teardown_(std::move(teardown)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [this] { return ready_; });
  }
  ~BusThread() {
    // The loop belongs to the bus thread's context, so the quit is queued there; join() then waits
    // for teardown and the connection's close.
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
  // owner first, as a running application would before its next call.
  bool ready() const {
    // Spinning the main context for 300 ms lets the main thread's connection process the owner
    // change before the test calls the name.
    run_for(300ms);
    return owned_;
  }
  GDBusConnection* connection() const { return connection_; }

 private:
  void serve() {
    // Pushed as thread default before the connection is made, so that connection dispatches its
    // method calls on this thread rather than the main one.
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A private connection instead of the shared g_bus_get one; the flags make it authenticate and
    // register with the bus, which it needs before it can own a name.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    // Objects are registered before RequestName, so no client can see the owner before its objects
    // exist.
    setup_(connection_);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name_, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    // Reply 1 means primary owner; any other code, or no reply within 5000 ms, leaves owned_
    // false.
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
    // Runs until the destructor's quit; teardown_ then runs here, on the thread that used the
    // objects it frees.
    g_main_loop_run(loop_);
    teardown_();
    // The connection is closed and released before the context it dispatches on is popped and
    // unreffed.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  const char* name_;
  std::function<void(GDBusConnection*)> setup_;
  std::function<void()> teardown_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
  // Guards only ready_, the constructor's wait for serve().
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
};

// A notification server, on a connection and thread of its own.
class FakeServer {
 public:
  struct Posted {
    std::string app, summary, body;
    std::vector<std::string> actions;
  };

  // How it answers: every call; every call but GetCapabilities (an error);
  // no call at all, as a hung server.
  enum class Answers { All, NoCapabilities, Never };

  // caps_ and answers_ are set before bus_ is constructed, because bus_'s thread starts at once
  // and on_call reads them.
  explicit FakeServer(std::vector<std::string> caps, Answers answers = Answers::All)
      : caps_(std::move(caps)),
        answers_(answers),
        bus_(
            kName,
            [this](GDBusConnection* connection) {
              node_ = g_dbus_node_info_new_for_xml(kInterface, nullptr);
              // Static, because GDBus keeps the vtable pointer for as long as the object stays
              // registered; only method calls are handled.
              static const GDBusInterfaceVTable vtable = {&FakeServer::on_call, nullptr, nullptr,
                                                          {}};
              g_dbus_connection_register_object(connection, kPath, node_->interfaces[0], &vtable,
                                                this, nullptr, nullptr);
            },
            [this] {
              // Releases the calls Answers::Never held back, on the server thread that took them.
              for (GDBusMethodInvocation* call : swallowed_) g_object_unref(call);
              g_dbus_node_info_unref(node_);
            }) {}
  bool ready() const { return bus_.ready(); }

  std::vector<Posted> posted() {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  void signal(const char* name, GVariant* args) {
    g_dbus_connection_emit_signal(bus_.connection(), nullptr, kPath, kName, name, args, nullptr);
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* args, GDBusMethodInvocation* call,
                      gpointer data) {
    // Runs on the bus thread; posted_ is guarded because the test reads it from the main thread.
    auto* self = static_cast<FakeServer*>(data);
    std::string name = method;
    if (self->answers_ == Answers::Never) {
      // Keeping a reference and never replying leaves each caller waiting until its own call
      // timeout.
      self->swallowed_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(call)));
      return;
    }
    // Only GetCapabilities fails here; Notify is still recorded and answered.
    if (name == "GetCapabilities" && self->answers_ == Answers::NoCapabilities) {
      g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.Failed",
                                                 "capabilities unknown");
    } else if (name == "GetCapabilities") {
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
      // The &s strings point into args, so Posted copies them; the actions iterator and the hints
      // are owned here and freed below.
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
      // Every notification gets id 7; the tests send ActionInvoked and NotificationClosed with 7
      // to target it.
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 7u));
    } else {
      // CloseNotification and anything else get an empty reply.
      g_dbus_method_invocation_return_value(call, nullptr);
    }
  }

  std::vector<std::string> caps_;
  Answers answers_;
  std::vector<GDBusMethodInvocation*> swallowed_;  // server thread only
  GDBusNodeInfo* node_ = nullptr;
  std::mutex mutex_;
  std::vector<Posted> posted_;
  BusThread bus_;  // last: it stops first
};

// Records every action the notifier reports; the listener captures this, so Heard must outlive any
// call to it.
struct Heard {
  std::vector<std::pair<std::string, Extras>> actions;
  std::function<void(const std::string&, const Extras&)> listener() {
    return [this](const std::string& action, const Extras& extras) {
      actions.emplace_back(action, extras);
    };
  }
};

// Posts and waits for the outcome, which comes on the notification thread,
// while the main loop runs on.
desktop::Outcome post_and_wait(LibnotifyNotifier& notifier, const std::string& title,
                               const std::string& body, const Extras& extras) {
  // Shared pointers, because the callback may still run after this function has returned on "no
  // outcome", and its copies keep both alive.
  auto outcome = std::make_shared<std::optional<desktop::Outcome>>();
  auto mutex = std::make_shared<std::mutex>();
  notifier.post(title, body, extras, [outcome, mutex](desktop::Outcome posted) {
    std::lock_guard lock(*mutex);
    *outcome = std::move(posted);
  });
  // run_until keeps the main loop turning while it polls, for up to 30 s.
  bool answered = run_until([&] {
    std::lock_guard lock(*mutex);
    return outcome->has_value();
  }, 30s);
  if (!answered) return std::unexpected("no outcome");
  std::lock_guard lock(*mutex);
  return **outcome;
}

// Nobody owns the notification name, so the post must fail with the notifier's own error, not the
// wait's timeout.
TEST(Notifications, PostingWithoutAServerFails) {
  LibnotifyNotifier notifier("Vardeko");
  auto posted = post_and_wait(notifier, "Zalo Lan", "Lan: xin chào", {{"account", "a1"}});
  ASSERT_FALSE(posted);
  EXPECT_NE(posted.error(), "no outcome");
}

TEST(Notifications, ClickOnTheNotificationComesBackWithItsExtras) {
  // The server claims body-markup, so the notifier must escape the body.
  FakeServer server({"actions", "body", "body-markup"});
  ASSERT_TRUE(server.ready());
  LibnotifyNotifier notifier("Vardeko");
  Heard heard;
  ASSERT_TRUE(notifier.listen(heard.listener()));

  auto posted = post_and_wait(notifier, "Zalo Lan", "Lan: <b>xin chào</b> & tạm biệt",
                               {{"account", "a1"}, {"tag", "n4"}});
  ASSERT_TRUE(posted) << posted.error();
  ASSERT_EQ(server.posted().size(), 1u);
  FakeServer::Posted sent = server.posted()[0];
  EXPECT_EQ(sent.app, "Vardeko");
  EXPECT_EQ(sent.summary, "Zalo Lan");
  // The server reads markup: the page's text reaches it as text.
  EXPECT_EQ(sent.body, "Lan: &lt;b&gt;xin chào&lt;/b&gt; &amp; tạm biệt");
  // Posts offer one action, "default", with the label "Mở".
  EXPECT_EQ(sent.actions, (std::vector<std::string>{"default", "Mở"}));

  // A click on id 7's default action reaches the listener as "tap", with the extras given when
  // posting.
  server.signal("ActionInvoked", g_variant_new("(us)", 7u, "default"));
  ASSERT_TRUE(run_until([&] { return !heard.actions.empty(); }, 10s));
  EXPECT_EQ(heard.actions[0].first, "tap");
  EXPECT_EQ(heard.actions[0].second, (Extras{{"account", "a1"}, {"tag", "n4"}}));

  // Once the server has closed it, a late action finds nothing.
  server.signal("NotificationClosed", g_variant_new("(uu)", 7u, 2u));
  // The pause lets the closed signal arrive before the late action.
  run_for(300ms);
  server.signal("ActionInvoked", g_variant_new("(us)", 7u, "default"));
  run_for(300ms);
  EXPECT_EQ(heard.actions.size(), 1u);
}

TEST(Notifications, BodyGoesAsItIsToAServerWithoutMarkup) {
  FakeServer server({"actions", "body"});
  ASSERT_TRUE(server.ready());
  LibnotifyNotifier notifier("Vardeko");
  auto posted = post_and_wait(notifier, "Nhà", "a < b & c", {{"account", "a2"}});
  ASSERT_TRUE(posted) << posted.error();
  ASSERT_EQ(server.posted().size(), 1u);
  EXPECT_EQ(server.posted()[0].body, "a < b & c");
}

TEST(Notifications, BodyIsEscapedWhenTheServerDoesNotSayWhatItShows) {
  // The capability query fails, and the body is still escaped as if the server read markup; two
  // posts show that the failure is retried, not cached.
  FakeServer server({"actions", "body"}, FakeServer::Answers::NoCapabilities);
  ASSERT_TRUE(server.ready());
  LibnotifyNotifier notifier("Vardeko");
  for (int i = 0; i < 2; ++i) {
    auto posted = post_and_wait(notifier, "Nhà", "a < b & c", {{"account", "a2"}});
    ASSERT_TRUE(posted) << posted.error();
  }
  ASSERT_EQ(server.posted().size(), 2u);
  EXPECT_EQ(server.posted()[0].body, "a &lt; b &amp; c");
  EXPECT_EQ(server.posted()[1].body, "a &lt; b &amp; c") << "an unknown answer is not kept";
}

// A server that takes every call and never answers: posting returns at once,
// a click listener can still be set, and the main loop runs on.
TEST(Notifications, HungServerHoldsUpNobody) {
  // Empty capabilities, and every call is swallowed.
  FakeServer server({}, FakeServer::Answers::Never);
  ASSERT_TRUE(server.ready());
  LibnotifyNotifier notifier("Vardeko");
  // Atomic, because the post callbacks might run on the notification thread.
  std::atomic<int> answered = 0;
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i)
    notifier.post("Zalo Lan", "Lan: xin chào", {{"account", "a1"}},
                  [&](desktop::Outcome) { ++answered; });
  EXPECT_TRUE(notifier.listen([](const std::string&, const Extras&) {}));
  // Three posts and a listen must together return within 200 ms, even though the server never
  // answers.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 200ms);
  int turns = 0;
  // A 10 ms timer counts main-loop turns; about 100 fit in the second, so more than 20 shows
  // nothing blocked it.
  g_timeout_add(10, [](gpointer data) -> gboolean {
    ++*static_cast<int*>(data);
    return G_SOURCE_CONTINUE;
  }, &turns);
  run_for(1s);
  EXPECT_GT(turns, 20) << "the main loop kept turning";
  EXPECT_EQ(answered.load(), 0) << "the server never answered";
  // The timer points at the local turns, so it must go before the test returns.
  g_source_remove_by_user_data(&turns);
}

TEST(Notifications, PostingWorksWithNotificationDaemon) {
  const char* daemon = "/usr/lib/notification-daemon/notification-daemon";
  // Skipped rather than failed where the daemon is not installed.
  if (!g_file_test(daemon, G_FILE_TEST_IS_EXECUTABLE))
    GTEST_SKIP() << "notification-daemon is not installed";
  GPid pid = 0;
  gchar* argv[] = {const_cast<gchar*>(daemon), nullptr};
  ASSERT_TRUE(
      g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid, nullptr));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Asks the bus synchronously, with a 1000 ms timeout; no reply counts as not owned.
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
    auto posted = post_and_wait(notifier, "Zalo Lan", "Lan: xin chào", {{"account", "a1"}});
    EXPECT_TRUE(posted) << posted.error();
  }
  // The daemon is stopped and the name waited out before the final assert, so a failed start
  // leaves no process or owner behind for later tests.
  kill(pid, SIGTERM);
  g_spawn_close_pid(pid);
  run_until([&] { return !owned(); }, 5s);
  g_object_unref(bus);
  ASSERT_TRUE(up) << "notification-daemon did not take the bus name";
}

// The desktop portal's GlobalShortcuts, as small as the application needs:
// a session, the binding (granted or declined, as the user would in the
// portal's dialog), the press, and the session's close. On a connection and
// thread of its own, like the notification server above.
class FakePortal {
 public:
  // Shortcuts grants the binding; Declines answers BindShortcuts with response 1; NoShortcuts owns
  // the name but registers no object, so calls on it fail.
  enum class Offers { Shortcuts, Declines, NoShortcuts };

  explicit FakePortal(Offers offers)
      : offers_(offers),
        bus_(
            "org.freedesktop.portal.Desktop",
            [this](GDBusConnection* connection) {
              node_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
              if (offers_ != Offers::NoShortcuts)
                g_dbus_connection_register_object(connection, kPortalPath, node_->interfaces[0],
                                                  &kVtable, this, nullptr, nullptr);
            },
            [this] { g_dbus_node_info_unref(node_); }) {}
  bool ready() const { return bus_.ready(); }
  std::vector<std::string> heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }
  // The user presses the bound shortcut.
  void press() {
    // session_ is written on the bus thread, so it is copied under the lock; Activated then names
    // shortcut "toggle" with timestamp 0 and no options.
    std::string session;
    {
      std::lock_guard lock(mutex_);
      session = session_;
    }
    g_dbus_connection_emit_signal(bus_.connection(), nullptr, kPortalPath, kShortcuts, "Activated",
                                  g_variant_new("(osta{sv})", session.c_str(), "toggle",
                                                guint64{0}, nullptr),
                                  nullptr);
  }

 private:
  static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
  static constexpr const char* kXml = R"(<node>
  <interface name='org.freedesktop.portal.GlobalShortcuts'>
    <method name='CreateSession'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>
    <method name='BindShortcuts'>
      <arg type='o' direction='in'/><arg type='a(sa{sv})' direction='in'/><arg type='s' direction='in'/>
      <arg type='a{sv}' direction='in'/><arg type='o' direction='out'/>
    </method>
    <signal name='Activated'><arg type='o'/><arg type='s'/><arg type='t'/><arg type='a{sv}'/></signal>
    <property name='version' type='u' access='read'/>
  </interface>
  <interface name='org.freedesktop.portal.Session'>
    <method name='Close'/>
  </interface>
</node>)";

  void note(std::string text) {
    std::lock_guard lock(mutex_);
    heard_.push_back(std::move(text));
  }

  // Where the portal answers a caller's request or keeps its session.
  static std::string handle(const char* kind, const gchar* sender, const gchar* token) {
    // The caller's unique name loses its leading ':' and has '.' replaced by '_'; for example,
    // ":1.42" with token "t" gives /org/freedesktop/portal/desktop/request/1_42/t.
    std::string name = sender + 1;
    for (char& c : name)
      if (c == '.') c = '_';
    return std::string(kPortalPath) + "/" + kind + "/" + name + "/" + token;
  }

  // Emits Response on the request's path; code 0 is success and 1 means the user cancelled, as the
  // portal does.
  void respond(const std::string& request, guint32 code, GVariant* results) {
    g_dbus_connection_emit_signal(bus_.connection(), nullptr, request.c_str(),
                                  "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(u@a{sv})", code, results), nullptr);
  }

  static void on_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*,
                      const gchar* method, GVariant* args, GDBusMethodInvocation* call,
                      gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    std::string name = method;
    // Close arrives on the session object registered in CreateSession; the path is recorded so
    // tests can check which session closed.
    if (name == "Close") {
      self->note(std::string("close ") + path);
      g_dbus_method_invocation_return_value(call, nullptr);
      return;
    }
    // The options dictionary is CreateSession's first argument and BindShortcuts' fourth.
    GVariant* options = g_variant_get_child_value(args, name == "CreateSession" ? 0 : 3);
    // These defaults are used when the caller sends no token.
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string request = handle("request", sender, token);
    if (name == "CreateSession") {
      const gchar* session_token = "s";
      g_variant_lookup(options, "session_handle_token", "&s", &session_token);
      std::string session = handle("session", sender, session_token);
      // Registers the Session interface at the session path, so the client's Close reaches
      // on_call.
      g_dbus_connection_register_object(self->bus_.connection(), session.c_str(),
                                        self->node_->interfaces[1], &kVtable, self, nullptr,
                                        nullptr);
      {
        std::lock_guard lock(self->mutex_);
        self->session_ = session;
      }
      // The request path is returned before Response is emitted on it, as the client learns that
      // path from the reply.
      g_dbus_method_invocation_return_value(call, g_variant_new("(o)", request.c_str()));
      GVariantBuilder results;
      g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(session.c_str()));
      self->respond(request, 0, g_variant_builder_end(&results));
    } else {
      GVariant* shortcuts = g_variant_get_child_value(args, 1);
      const gchar* id = nullptr;
      GVariant* properties = nullptr;
      GVariantIter iter;
      g_variant_iter_init(&iter, shortcuts);
      // Each shortcut is recorded with its preferred trigger, for example "bind toggle
      // CTRL+SHIFT+o".
      while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
        const gchar* trigger = "";
        g_variant_lookup(properties, "preferred_trigger", "&s", &trigger);
        self->note(std::string("bind ") + id + " " + trigger);
        g_variant_unref(properties);
      }
      g_dbus_method_invocation_return_value(call, g_variant_new("(o)", request.c_str()));
      GVariantBuilder results;
      g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
      // The requested shortcuts are echoed back as the bound ones; results takes its own
      // reference, so shortcuts is released after.
      g_variant_builder_add(&results, "{sv}", "shortcuts", shortcuts);
      bool declined = self->offers_ == Offers::Declines;
      self->respond(request, declined ? 1 : 0, g_variant_builder_end(&results));
      g_variant_unref(shortcuts);
    }
    g_variant_unref(options);
  }
  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GError**, gpointer) {
    // Every property read, including version, gets 1.
    return g_variant_new_uint32(1);
  }
  // One vtable serves both interfaces; on_call tells them apart by method name.
  static constexpr GDBusInterfaceVTable kVtable = {&FakePortal::on_call, &FakePortal::on_get,
                                                   nullptr, {}};

  Offers offers_;
  GDBusNodeInfo* node_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> heard_;
  std::string session_;
  BusThread bus_;  // last: it stops first
};

// Registers and waits for the portal's outcome on the main loop.
std::optional<desktop::Outcome> register_through(PortalShortcuts& shortcuts,
                                                 std::function<void()> on_press) {
  std::optional<desktop::Outcome> outcome;
  shortcuts.register_shortcut("CommandOrControl+Shift+O", std::move(on_press),
                              [&](desktop::Outcome o) { outcome = std::move(o); });
  // If no outcome arrives within 10 s, nullopt is returned.
  run_until([&] { return outcome.has_value(); }, 10s);
  return outcome;
}

GDBusConnection* session_bus() { return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }

TEST(PortalShortcuts, BindsThroughThePortalAndHearsThePressUntilUnregistered) {
  FakePortal portal(FakePortal::Offers::Shortcuts);
  ASSERT_TRUE(portal.ready());
  GDBusConnection* bus = session_bus();
  PortalShortcuts shortcuts(bus);
  int pressed = 0;
  auto outcome = register_through(shortcuts, [&] { ++pressed; });
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(*outcome) << outcome->error();
  // The settings accelerator "CommandOrControl+Shift+O" reaches the portal as the preferred
  // trigger "CTRL+SHIFT+o".
  ASSERT_EQ(portal.heard(), std::vector<std::string>{"bind toggle CTRL+SHIFT+o"});

  // A round trip on the connection: its subscription to the presses has
  // reached the bus.
  GVariant* id = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (id != nullptr) g_variant_unref(id);
  portal.press();
  ASSERT_TRUE(run_until([&] { return pressed == 1; }, 10s));

  // Unregistering closes the session, which becomes the portal's second note.
  ASSERT_TRUE(shortcuts.unregister_all());
  ASSERT_TRUE(run_until([&] { return portal.heard().size() == 2; }, 10s));
  EXPECT_EQ(portal.heard()[1].rfind("close /org/freedesktop/portal/desktop/session/", 0), 0u);
  // After the close, a press must not reach the handler.
  portal.press();
  run_for(300ms);
  EXPECT_EQ(pressed, 1);
  g_object_unref(bus);
}

TEST(PortalShortcuts, ADeclinedOrMissingShortcutSaysWhy) {
  GDBusConnection* bus = session_bus();
  {
    FakePortal portal(FakePortal::Offers::Declines);
    ASSERT_TRUE(portal.ready());
    PortalShortcuts shortcuts(bus);
    auto outcome = register_through(shortcuts, [] {});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, std::unexpected(std::string(
                            "the shortcut was declined in the desktop's dialog")));
    // A declined binding still opened a session, and that session must be closed.
    ASSERT_TRUE(run_until([&] { return portal.heard().size() == 2; }, 10s))
        << "the session it made is closed again";
  }
  // The first pass has a name owner without the interface, the second no owner at all; both must
  // give the same "not offered" message.
  for (auto offers : {std::optional(FakePortal::Offers::NoShortcuts), std::optional<FakePortal::Offers>()}) {
    std::unique_ptr<FakePortal> portal;
    if (offers) {
      portal = std::make_unique<FakePortal>(*offers);
      ASSERT_TRUE(portal->ready());
    }
    PortalShortcuts shortcuts(bus);
    auto outcome = register_through(shortcuts, [] {});
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().rfind(
                  "global shortcuts are not available: the desktop portal does not offer them (",
                  0),
              0u)
        << outcome->error();
  }
  // With no bus, the failure message says so directly.
  PortalShortcuts without_bus(nullptr);
  auto outcome = register_through(without_bus, [] {});
  EXPECT_EQ(outcome, std::optional<desktop::Outcome>(std::unexpected(std::string(
                         "global shortcuts need the desktop portal, and there is no session bus"))));
  g_object_unref(bus);
}

// Presses keys on the display through XTest, from a connection of its own.
void press(std::initializer_list<KeySym> keys) {
  // A connection of its own, so the keys reach the server as if from another client.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // All keys go down in order and come up in reverse, like a held chord; XSync flushes them before
  // the connection closes.
  for (KeySym key : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, 0);
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, 0);
  XSync(display, False);
  XCloseDisplay(display);
}

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtk_init_check leaves no default display when X is missing, and these key tests skip in that
    // case.
    if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "no display";
  }
};

TEST_F(Shortcuts, PressedShortcutRunsItsHandlerUntilUnregistered) {
  KeybinderShortcuts shortcuts;
  int pressed = 0;
  // "CommandOrControl" must bind to Control here; Control_L plus Shift_L plus o triggers it.
  ASSERT_TRUE(shortcuts.bind("CommandOrControl+Shift+O", [&] { ++pressed; }));
  press({XK_Control_L, XK_Shift_L, XK_o});
  ASSERT_TRUE(run_until([&] { return pressed == 1; }, 10s));

  ASSERT_TRUE(shortcuts.unregister_all());
  // After unregistering, the same chord must not run the handler.
  press({XK_Control_L, XK_Shift_L, XK_o});
  run_for(300ms);
  EXPECT_EQ(pressed, 1);
}

TEST_F(Shortcuts, ShortcutTakenByAnotherApplicationFails) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  // Another client grabs Ctrl+Alt+T on the root window first, so keybinder's grab for it must
  // fail.
  KeyCode t = XKeysymToKeycode(other, XK_t);
  XGrabKey(other, t, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  XSync(other, False);

  KeybinderShortcuts shortcuts;
  auto taken = shortcuts.bind("Ctrl+Alt+T", [] {});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "the shortcut Ctrl+Alt+T is taken by another application");
  // An unknown key is refused during conversion, before any grab is attempted.
  auto unknown = shortcuts.bind("Ctrl+Nope", [] {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "invalid shortcut \"Ctrl+Nope\": unknown key \"Nope\"");

  // Closing the other connection releases its grab, so the same shortcut binds afterwards.
  XCloseDisplay(other);
  EXPECT_TRUE(shortcuts.bind("Ctrl+Alt+T", [] {})) << "free again once released";
}

}  // namespace
}  // namespace vardeko_lib::system

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // gtk_init_check instead of gtk_init, so a missing display lets the tests run and skip instead
  // of aborting.
  gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
