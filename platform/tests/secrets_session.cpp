// The keychain against a real Secret Service (gnome-keyring on the test's
// session bus).
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/secrets.h"
#include "platform/tests/session_support.h"

namespace vardeko_platform {
namespace {

using namespace std::string_literals;

bool keyring_started() {
  const char* flag = std::getenv("VARDEKO_SESSION_KEYRING");
  return flag != nullptr && std::string_view(flag) == "1";
}

class Keyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr || !keyring_started()) {
      GTEST_SKIP() << "needs tests/session/run.sh with a keyring";
    }
  }
  // Its own schema, so nothing of a real user's keyring is touched.
  secrets::Keychain keychain_{"vn.vardeko.app.test.proxy", std::chrono::seconds(20)};
};

TEST_F(Keyring, StoresReplacesReadsAndDeletes) {
  const std::string key = "3f1c0d2e9a8b4c7d8e9f0a1b2c3d4e5f";
  ASSERT_TRUE(secrets::remove(key, keychain_));

  auto absent = secrets::get(key, keychain_);
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_FALSE(absent->has_value());

  ASSERT_TRUE(secrets::set(key, "first", keychain_));
  // A NUL stays in the password, byte for byte; the proxy refuses it later.
  const std::string second = "mật khẩu\0x"s;
  ASSERT_TRUE(secrets::set(key, second, keychain_));
  auto read = secrets::get(key, keychain_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->value_or("<absent>"), second);

  // Items are told apart by key and by schema.
  auto other_key = secrets::get("another", keychain_);
  ASSERT_TRUE(other_key) << other_key.error();
  EXPECT_FALSE(other_key->has_value());
  auto app = secrets::get(key, secrets::app_keychain());
  ASSERT_TRUE(app) << app.error();
  EXPECT_FALSE(app->has_value());

  ASSERT_TRUE(secrets::remove(key, keychain_));
  auto gone = secrets::get(key, keychain_);
  ASSERT_TRUE(gone) << gone.error();
  EXPECT_FALSE(gone->has_value());
  EXPECT_TRUE(secrets::remove(key, keychain_));
}

TEST_F(Keyring, AReadAskedForAfterAWriteSeesIt) {
  // Neither call waits for the other; the keychain takes them in order.
  std::promise<secrets::Read> read;
  for (const char* password : {"one", "two", "three"})
    secrets::set_async("ordered", password, keychain_, [](secrets::Written) {});
  secrets::get_async("ordered", keychain_, [&](secrets::Read r) { read.set_value(std::move(r)); });
  auto answer = read.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  secrets::Read got = answer.get();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->value_or("<absent>"), "three");
}

// A call cut off by its time limit either landed before the next call on its
// key or not at all: what the next call wrote is what stays.
TEST_F(Keyring, ACallPastItsTimeLimitNeverLandsAfterTheNextOne) {
  const std::string key = "cut-off";
  for (int ms : {0, 1, 2, 3, 5, 8, 13, 21, 34}) {
    secrets::Keychain tight{keychain_.schema, std::chrono::milliseconds(ms)};
    secrets::set_async(key, "late", tight, [](secrets::Written) {});
    auto removing = secrets::remove(key, keychain_);
    ASSERT_TRUE(removing) << ms << " ms: " << removing.error();
    auto removed = secrets::get(key, keychain_);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_EQ(removed->value_or("<absent>"), "<absent>") << ms << " ms";

    secrets::remove_async(key, tight, [](secrets::Written) {});
    auto setting = secrets::set(key, "kept", keychain_);
    ASSERT_TRUE(setting) << ms << " ms: " << setting.error();
    auto kept = secrets::get(key, keychain_);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->value_or("<absent>"), "kept") << ms << " ms";
  }
  ASSERT_TRUE(secrets::remove(key, keychain_));
}

TEST_F(Keyring, EmptyPasswordIsStoredNotDeleted) {
  ASSERT_TRUE(secrets::set("empty", "", keychain_));
  auto read = secrets::get("empty", keychain_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->value_or("<absent>"), "");
}

TEST_F(Keyring, StoredBytesThatAreNotUtf8AreAnError) {
  ASSERT_TRUE(secrets::set("latin1", "caf\xe9", keychain_));
  auto read = secrets::get("latin1", keychain_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "stored password is not valid UTF-8 at byte 3");
}

TEST_F(Keyring, RefusesKeysThatCannotTravelOnTheBus) {
  auto with_nul = secrets::set("a\0b"s, "pw", keychain_);
  ASSERT_FALSE(with_nul);
  EXPECT_EQ(with_nul.error(), "keychain key contains NUL");
  auto not_utf8 = secrets::get("\xff", keychain_);
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error(), "keychain key is not valid UTF-8");
}

// A secret service on the test's session bus in place of the keyring. Its
// calls reach this thread's main context, which the keychain's own thread
// never iterates: a test that does not iterate it leaves every call
// unanswered.
class FakeSecretService {
 public:
  enum class Mode {
    Silent,  // takes every call and never answers, as a keyring stuck before its prompt
    // Answers like a locked keyring: a search finds nothing; a store asks
    // for an unlock prompt, which is acknowledged, dismissed on request and
    // never completes until complete_prompts().
    Locked,
  };
  static constexpr const char* kPrompt = "/org/freedesktop/secrets/prompt/p1";

  explicit FakeSecretService(Mode mode) : mode_(mode) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_ == nullptr) return;
    node_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Secret.Service'>"
        "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
        "<method name='SearchItems'><arg type='a{ss}' direction='in'/>"
        "<arg type='ao' direction='out'/><arg type='ao' direction='out'/></method>"
        "</interface><interface name='org.freedesktop.Secret.Collection'>"
        "<method name='CreateItem'><arg type='a{sv}' direction='in'/>"
        "<arg type='(oayays)' direction='in'/><arg type='b' direction='in'/>"
        "<arg type='o' direction='out'/><arg type='o' direction='out'/></method>"
        "</interface><interface name='org.freedesktop.Secret.Prompt'>"
        "<method name='Prompt'><arg type='s' direction='in'/></method>"
        "<method name='Dismiss'/>"
        "</interface></node>",
        nullptr);
    add("/org/freedesktop/secrets", 0);
    add("/org/freedesktop/secrets/aliases/default", 1);
    add(kPrompt, 2);
    // Owned for the rest of the process: libsecret keeps its service proxy.
    GVariant* owned = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned == nullptr) return;
    guint32 reply = 0;
    g_variant_get(owned, "(u)", &reply);
    g_variant_unref(owned);
    owns_name_ = reply == 1 /* primary owner */ || reply == 4 /* already owner */;
  }
  ~FakeSecretService() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    for (GDBusMethodInvocation* invocation : swallowed_) g_object_unref(invocation);
    for (guint object : objects_) g_dbus_connection_unregister_object(bus_, object);
    if (node_ != nullptr) g_dbus_node_info_unref(node_);
    if (bus_ != nullptr) g_object_unref(bus_);
  }
  FakeSecretService(const FakeSecretService&) = delete;
  FakeSecretService& operator=(const FakeSecretService&) = delete;

  bool ready() const { return owns_name_ && objects_.size() == 3; }
  // How many times the method was called.
  int calls(std::string_view method) const {
    return static_cast<int>(std::count(methods_.begin(), methods_.end(), method));
  }
  // Ends every prompt shown so far as dismissed.
  void complete_prompts() {
    g_dbus_connection_emit_signal(
        bus_, nullptr, kPrompt, "org.freedesktop.Secret.Prompt", "Completed",
        g_variant_new("(bv)", TRUE, g_variant_new_object_path("/")), nullptr);
  }

 private:
  void add(const char* path, int interface) {
    const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    guint object = g_dbus_connection_register_object(bus_, path, node_->interfaces[interface],
                                                     &vtable, this, nullptr, nullptr);
    if (object != 0) objects_.push_back(object);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer data) {
    auto& self = *static_cast<FakeSecretService*>(data);
    self.methods_.emplace_back(method);
    if (self.mode_ == Mode::Silent) {
      self.swallowed_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
      return;
    }
    const std::string_view name = method;
    if (name == "OpenSession") {
      const gchar* algorithm = nullptr;
      g_variant_get_child(parameters, 0, "&s", &algorithm);
      if (std::string_view(algorithm) != "plain")
        return g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.NotSupported", "plain only");
      return g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/s1"));
    }
    if (name == "SearchItems")
      return g_dbus_method_invocation_return_value(invocation,
                                                   g_variant_new("(aoao)", nullptr, nullptr));
    if (name == "CreateItem")
      return g_dbus_method_invocation_return_value(invocation, g_variant_new("(oo)", "/", kPrompt));
    // Prompt and Dismiss: acknowledged; the prompt's end is up to the test.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  Mode mode_;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  std::vector<guint> objects_;
  bool owns_name_ = false;
  std::vector<std::string> methods_;
  std::vector<GDBusMethodInvocation*> swallowed_;
};

bool without_keyring() {
  return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr && !keyring_started();
}

TEST(SilentKeyring, GivesUpAfterTheTimeLimit) {
  if (!without_keyring()) GTEST_SKIP() << "needs tests/session/run.sh --no-keyring";
  FakeSecretService service(FakeSecretService::Mode::Silent);
  ASSERT_TRUE(service.ready()) << "the test must own the secret service name";

  // Nothing iterates this thread's context while the keychain waits.
  secrets::Keychain keychain{"vn.vardeko.app.test.proxy", std::chrono::milliseconds(300)};
  auto started = std::chrono::steady_clock::now();
  auto read = secrets::get("k", keychain);
  auto stored = secrets::set("k", "pw", keychain);
  auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "keychain did not answer within 300 ms");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "keychain did not answer within 300 ms");
  EXPECT_LT(elapsed, std::chrono::seconds(10));

  // The asynchronous calls return at once and answer later, on the
  // keychain's thread, with the same time-out.
  std::promise<secrets::Read> answered;
  auto asked = std::chrono::steady_clock::now();
  secrets::get_async("k", keychain, [&](secrets::Read r) { answered.set_value(std::move(r)); });
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(100));
  auto later = answered.get_future();
  ASSERT_EQ(later.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(later.get(), secrets::Read(std::unexpected("keychain did not answer within 300 ms")));
}

// The platform layer's log lines, while it lives.
class LogLines {
 public:
  LogLines() {
    set_log_sink([this](LogLevel, std::string_view message, const std::vector<LogField>& fields) {
      std::string line(message);
      for (const auto& [key, value] : fields) line += " " + key + "=" + value;
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    });
  }
  ~LogLines() { set_log_sink(nullptr); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The answer of an asynchronous call, to be waited for; the call may answer
// after the test has given up on it.
template <typename T, typename Ask>
std::future<T> answer(Ask ask) {
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  ask(std::function<void(T)>([promise](T value) { promise->set_value(std::move(value)); }));
  return future;
}

// The user saves a proxy password while the keyring is locked, then another:
// the first waits on an unlock prompt that never ends.
TEST(SilentKeyring, AStoreStuckOnItsPromptHoldsTheQueueOnlyUpToItsHoldLimit) {
  using namespace std::chrono_literals;
  if (!without_keyring()) GTEST_SKIP() << "needs tests/session/run.sh --no-keyring";
  FakeSecretService service(FakeSecretService::Mode::Locked);
  ASSERT_TRUE(service.ready()) << "the test must own the secret service name";
  LogLines log;
  const std::string schema = "vn.vardeko.app.test.proxy";
  const secrets::Written timed_out = std::unexpected("keychain did not answer within 300 ms");

  // The first write holds the queue far longer than this test waits. Every
  // write behind it is answered at its own time limit and leaves the queue
  // then, never to reach the store, with nothing of it kept: no copy of its
  // password, nothing of its caller.
  std::vector<std::future<secrets::Written>> writes;
  auto caller = std::make_shared<int>(0);
  for (int i = 0; i < 20; ++i)
    writes.push_back(answer<secrets::Written>([&](auto done) {
      secrets::set_async("k", "mật khẩu " + std::to_string(i), {schema, 300ms, 60s},
                         [done, caller](secrets::Written w) { done(std::move(w)); });
    }));
  ASSERT_TRUE(testing::run_until([&] {
    return std::all_of(writes.begin(), writes.end(),
                       [](auto& w) { return w.wait_for(0s) == std::future_status::ready; });
  }));
  for (auto& write : writes) EXPECT_EQ(write.get(), timed_out);
  EXPECT_EQ(secrets::waiting_calls(), 0u);
  EXPECT_TRUE(testing::run_until([&] { return caller.use_count() == 1; }, 10s))
      << "calls that timed out are still kept: " << caller.use_count() - 1;
  EXPECT_EQ(service.calls("CreateItem"), 1) << "only the first write reached the store";
  EXPECT_TRUE(testing::run_until([&] { return service.calls("Dismiss") == 1; }, 10s))
      << "its prompt is dismissed at its time limit";
  EXPECT_TRUE(log.lines().empty());

  // Its prompt ends after all: the calls behind it go on at once.
  service.complete_prompts();
  auto read = answer<secrets::Read>([&](auto done) {
    secrets::get_async("k", {schema, 20s}, done);
  });
  ASSERT_TRUE(testing::run_until([&] { return read.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(read.get(), secrets::Read(std::optional<std::string>{}));

  // One whose prompt never ends keeps the queue only up to its hold limit;
  // the call behind it is then carried out, and the log says why it could
  // land after it.
  auto stuck_answer = answer<secrets::Written>([&](auto done) {
    secrets::set_async("k", "pw", {schema, 300ms, 300ms}, done);
  });
  auto next_answer = answer<secrets::Read>([&](auto done) {
    secrets::get_async("k", {schema, 20s}, done);
  });
  ASSERT_TRUE(
      testing::run_until([&] { return next_answer.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(stuck_answer.get(), timed_out);
  EXPECT_EQ(next_answer.get(), secrets::Read(std::optional<std::string>{}));
  EXPECT_EQ(service.calls("CreateItem"), 2);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "keychain queue released from a cancelled call that did not end key=k "
                             "schema=vn.vardeko.app.test.proxy hold_ms=300"}));

  // The prompt left behind ends, so that libsecret lets go of the call.
  service.complete_prompts();
  testing::run_for(200ms);
}

}  // namespace
}  // namespace vardeko_platform
