// The keychain against a real Secret Service (gnome-keyring on the test's
// session bus).
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string_view>
#include <vector>

#include "platform/secrets.h"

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

// A secret service that takes every call and never answers, as a keyring
// waiting on an unlock prompt does.
void swallow_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  static_cast<std::vector<GDBusMethodInvocation*>*>(data)->push_back(
      G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
}

TEST(SilentKeyring, GivesUpAfterTheTimeLimit) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr || keyring_started()) {
    GTEST_SKIP() << "needs tests/session/run.sh --no-keyring";
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
      "<node><interface name='org.freedesktop.Secret.Service'>"
      "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
      "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
      "<method name='SearchItems'><arg type='a{ss}' direction='in'/>"
      "<arg type='ao' direction='out'/><arg type='ao' direction='out'/></method>"
      "</interface></node>",
      nullptr);
  std::vector<GDBusMethodInvocation*> swallowed;
  const GDBusInterfaceVTable vtable{swallow_call, nullptr, nullptr, {}};
  guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/secrets",
                                                   node->interfaces[0], &vtable, &swallowed,
                                                   nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  guint32 reply = 0;
  g_variant_get(owned, "(u)", &reply);
  g_variant_unref(owned);
  ASSERT_EQ(reply, 1u) << "the test must own the secret service name";

  // The calls reach this thread's main context, which is not iterated while
  // the keychain waits on its own: nothing answers them.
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

  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  for (GDBusMethodInvocation* invocation : swallowed) g_object_unref(invocation);
  g_dbus_connection_unregister_object(bus, object);
  g_dbus_node_info_unref(node);
  g_object_unref(bus);
}

}  // namespace
}  // namespace vardeko_platform
