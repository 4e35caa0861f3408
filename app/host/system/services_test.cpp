/*
 * Tests the desktop side of the system services against a fake desktop that records each call as a
 * line, can be told to fail a named call, and can hold keychain reads, keychain writes and
 * blocking-pool jobs until the test releases them. The fixture points every dependency of one
 * Services at that fake and reads three outputs: the recorded calls, this module's log lines, and
 * the commands posted to the inbox once the queues are settled. The ordering tests release held
 * work by hand. This lets answers arrive late, out of order, or after the services or the run time
 * have stopped.
 */
#include "app/host/system/services.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/host/fakes/fake_desktop.h"
#include "app/host/fakes/inbox_recorder.h"
#include "app/host/fakes/log_capture.h"

namespace vardeko_lib::system {
namespace {

using namespace std::chrono_literals;
namespace app = vardeko_core::app;
namespace result = vardeko_core::app::result;
using vardeko_core::accounts::Proxy;
using vardeko_core::accounts::ProxyKind;
using vardeko_core::kernel::ErrorCode;
using Lines = std::vector<std::string>;

// Wraps an effect outcome in the inbox command it arrives as, so expectations can be compared with
// what the recorder collected.
app::Command effect_result(app::EffectResult outcome) { return app::Command{std::move(outcome)}; }

// Both hooks only record into toggles and clicks, so a test can see whether they ran before or
// after the queues were settled.
class ServicesTest : public ::testing::Test {
 protected:
  fakes::ManualRuntime runtime;
  fakes::FakeMainThread main;
  fakes::FakeDesktop desktop;
  // Built on the same manual runtime as the services; results() runs that runtime before it reads
  // the commands.
  fakes::InboxRecorder inbox{runtime};
  fakes::LogCapture log;
  std::vector<std::string> toggles;
  std::vector<std::string> clicks;
  // Declared after every fake it points to, so it is destroyed before them. The echo URL is a test
  // address, so recorded http_get lines name it.
  Services services{Deps{
      .runtime = &runtime,
      .main = &main,
      .windows = &desktop,
      .notifier = &desktop,
      .secrets = &desktop,
      .authenticator = &desktop,
      .http = &desktop,
      .archiver = &desktop,
      .paths = &desktop,
      .opener = &desktop,
      .autostart = &desktop,
      .shortcuts = &desktop,
      .echo_url = "https://echo.test/",
      .toggle_window = [this] { toggles.push_back("toggle"); },
      .notification_clicked =
          [this](const AccountId& account, const std::string& tag) {
            clicks.push_back(account.str() + " " + tag);
          },
  }};

  // Alternates the main-thread queue and the runtime three times. Work that one queue hands to the
  // other, and back again, then runs before anything is read.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      main.run_all();
      runtime.run_until_idle();
    }
  }
  // Settles first, so a test sees every command posted by the work it started, not only what was
  // posted synchronously.
  std::vector<app::Command> results() {
    settle();
    return inbox.commands();
  }
  Lines calls() const { return desktop.calls(); }
  // The log lines of this module, without their target.
  Lines logged() const {
    Lines out;
    for (const auto& line : log.lines()) {
      // Lines of other modules do not carry this target and are dropped. The level before the
      // target is kept, giving lines such as "WARN notification failed ...".
      auto at = line.find("vardeko_lib::system: ");
      if (at != std::string::npos)
        out.push_back(line.substr(0, at) +
                      line.substr(at + std::string_view("vardeko_lib::system: ").size()));
    }
    return out;
  }
};

// With both parts present they are joined by ": "; with one empty the other stands alone; with
// both empty the text is empty.
TEST(NotificationBody, JoinsTitleAndBodyOrTakesTheOneThatIsThere) {
  struct Case {
    const char* title;
    const char* body;
    const char* expected;
  };
  for (const Case& c : {Case{"Lan", "", "Lan"}, Case{"Lan", "xin chào", "Lan: xin chào"},
                        Case{"", "Có tin nhắn mới", "Có tin nhắn mới"}, Case{"", "", ""}})
    EXPECT_EQ(notification_body(c.title, c.body), c.expected) << c.title << "|" << c.body;
}

// The account's name becomes the notification's title and the joined text its body. The account
// always goes with it as an extra, and the tag only when given. A failed post is only logged with
// its account, and nothing reaches the core.
TEST_F(ServicesTest, NotifyPostsUnderTheAccountNameWithItsExtras) {
  services.notify(AccountId("a1"), "Zalo Lan", "Lan", "xin chào", "n3");
  services.notify(AccountId("a2"), "Công việc", "", "Có tin nhắn mới", std::nullopt);
  // Set after the first two posts, so only the third one fails.
  desktop.fails["post_notification"] = "no notification daemon";
  services.notify(AccountId("a3"), "Nhà", "Mẹ", "", std::nullopt);

  EXPECT_EQ(calls(), (Lines{
                         "caller: post_notification Zalo Lan Lan: xin chào account=a1 tag=n3",
                         "caller: post_notification Công việc Có tin nhắn mới account=a2",
                         "caller: post_notification Nhà Mẹ account=a3",
                     }));
  EXPECT_EQ(logged(), (Lines{"WARN notification failed account=a3 error=no notification daemon"}));
  EXPECT_TRUE(results().empty());
}

// A click reveals the window at once. The page's click hook runs only after the main thread is
// settled, and the account is opened through an Open command sent to the core.
TEST_F(ServicesTest, NotificationClickRevealsOpensAndHandsTheTagToThePage) {
  services.listen_notification_clicks(inbox.inbox());
  ASSERT_TRUE(desktop.notification_listener);
  auto& click = desktop.notification_listener;

  // The first argument is the notification action, the second the extras the notification was
  // posted with.
  click("tap", {{"account", "a1"}, {"tag", "n7"}});
  EXPECT_EQ(calls(), (Lines{"caller: listen_notifications", "caller: reveal"}));
  EXPECT_TRUE(clicks.empty()) << "the page is reached on the main thread only";
  EXPECT_EQ(results(),
            (std::vector<app::Command>{app::command::Menu{app::menu::Open{AccountId("a1")}}}));
  EXPECT_EQ(clicks, (Lines{"a1 n7"}));

  // Without a tag: the window and the account, no page hook.
  desktop.clear();
  click("tap", {{"account", "a2"}});
  EXPECT_EQ(calls(), (Lines{"caller: reveal"}));
  // The recorder keeps earlier commands, so two here means one new Open, for a2.
  EXPECT_EQ(results().size(), 2u);
  EXPECT_EQ(clicks.size(), 1u);

  // No account, or not a click on the notification itself: nothing at all.
  desktop.clear();
  click("tap", {{"tag", "n8"}});
  click("close", {{"account", "a1"}, {"tag", "n9"}});
  click("tap", {});
  EXPECT_TRUE(calls().empty());
  // Still the two from before: none of the three clicks posted anything or called the desktop.
  EXPECT_EQ(results().size(), 2u);
  EXPECT_EQ(clicks.size(), 1u);
}

// A listener that cannot register is only warned about; the core is not told.
TEST_F(ServicesTest, ClickListenerThatCannotRegisterIsLogged) {
  desktop.fails["listen_notifications"] = "no bus";
  services.listen_notification_clicks(inbox.inbox());
  EXPECT_EQ(logged(), (Lines{"WARN notification clicks unavailable error=no bus"}));
}

// Setting a shortcut first unregisters every shortcut and then registers the new one; turning it
// off only unregisters.
TEST_F(ServicesTest, GlobalShortcutReplacesTheOldOneAndTogglesTheWindow) {
  services.set_global_shortcut("CommandOrControl+Shift+O", inbox.inbox());
  ASSERT_TRUE(desktop.shortcut_handler);
  // The handler runs the toggle hook at once, with no settle needed before counting it.
  desktop.shortcut_handler();
  EXPECT_EQ(toggles.size(), 1u);

  // Turned off: the old one goes and nothing is reported.
  services.set_global_shortcut(std::nullopt, inbox.inbox());
  EXPECT_EQ(calls(), (Lines{"caller: shortcuts_unregister_all",
                            "caller: shortcut_register CommandOrControl+Shift+O",
                            "caller: shortcuts_unregister_all"}));
  EXPECT_TRUE(results().empty());
  EXPECT_TRUE(logged().empty());
}

// A failing unregister-all is logged at debug level only and does not stop the registration. A
// refused registration is warned about and reported to the core as ShortcutFailed carrying the
// registrar's own text.
TEST_F(ServicesTest, GlobalShortcutFailuresAreLoggedAndARefusedOneReported) {
  desktop.fails["shortcuts_unregister_all"] = "not bound";
  desktop.fails["shortcut_register"] = "unknown key \"Foo\"";
  services.set_global_shortcut("Ctrl+Foo", inbox.inbox());

  EXPECT_EQ(logged(), (Lines{"DEBUG unregister shortcuts error=not bound",
                             "WARN global shortcut failed error=unknown key \"Foo\""}));
  EXPECT_EQ(results(), (std::vector<app::Command>{effect_result(result::ShortcutFailed{
                           AppError(ErrorCode::ShortcutFailed, "unknown key \"Foo\"")})}));
}

// Disabling happens only when the current state reads as enabled, so turning off an autostart that
// is already off makes no call.
TEST_F(ServicesTest, AutostartDisablesOnlyWhatIsEnabled) {
  services.set_autostart(false);
  EXPECT_TRUE(calls().empty()) << "already off: no disable call";
  services.set_autostart(true);
  services.set_autostart(false);
  EXPECT_EQ(calls(), (Lines{"caller: autostart_enable", "caller: autostart_disable"}));

  // An unanswered question changes nothing and says nothing.
  desktop.autostart_enabled = true;
  desktop.fails["autostart_query"] = "unreadable";
  services.set_autostart(false);
  // Still the two calls from before: with the state unreadable, no disable was tried.
  EXPECT_EQ(calls().size(), 2u);
  EXPECT_TRUE(logged().empty());

  desktop.fails["autostart_enable"] = "read-only folder";
  // The query still fails here and the state is already enabled, yet an enable is tried; its
  // failure is only a warning.
  services.set_autostart(true);
  EXPECT_EQ(logged(), (Lines{"WARN autostart change failed error=read-only folder"}));
  EXPECT_TRUE(results().empty());
}

// A write with a password stores it and one without deletes it. Deleting an account that was never
// stored is not reported.
TEST_F(ServicesTest, StoreSecretWritesOrDeletesAndReportsAFailedWrite) {
  services.store_secret(AccountId("a1"), "mật khẩu", inbox.inbox());
  EXPECT_EQ(desktop.secrets.at("a1"), "mật khẩu");
  services.store_secret(AccountId("a1"), std::nullopt, inbox.inbox());
  services.store_secret(AccountId("never-stored"), std::nullopt, inbox.inbox());
  EXPECT_TRUE(desktop.secrets.empty());
  EXPECT_TRUE(results().empty());

  // A failed store names its account, so the core stops claiming the
  // password; a failed delete (an account purged) names none. Both are
  // logged with the account.
  desktop.fails["secret_set"] = "keyring locked";
  desktop.fails["secret_remove"] = "keyring locked";
  services.store_secret(AccountId("a1"), "pw", inbox.inbox());
  services.store_secret(AccountId("a2"), std::nullopt, inbox.inbox());
  EXPECT_EQ(logged(), (Lines{"ERROR keychain write failed account=a1 error=keyring locked",
                             "ERROR keychain write failed account=a2 error=keyring locked"}));
  // Each keychain failure reaches the core as StorageFailed with the fixed text "keychain"; the
  // keychain's own message is carried only by the log.
  const AppError keychain(ErrorCode::StorageFailed, "keychain");
  EXPECT_EQ(results(), (std::vector<app::Command>{
                           effect_result(result::PersistFailed{keychain, AccountId("a1")}),
                           effect_result(result::PersistFailed{keychain})}));
}

// A locked keychain answers the first of two saves of an account's password
// with its time-out while the second waits behind it; the second is then
// stored. The failure no longer speaks for the account, whose password is
// the second one: it is logged and shown, and the account keeps claiming
// its password.
TEST_F(ServicesTest, AFailedSaveAnsweredAfterTheNextSaveWasAskedLeavesTheAccountAlone) {
  // Held writes are answered by calling held_secret_writes[n], which uses whatever failure is set
  // at that moment. Both saves are therefore asked before either is answered.
  desktop.hold_secret_writes = true;
  services.store_secret(AccountId("a1"), "A", inbox.inbox());
  services.store_secret(AccountId("a1"), "B", inbox.inbox());
  ASSERT_EQ(desktop.held_secret_writes.size(), 2u);
  // The failure is set only around the first answer, so the second save succeeds.
  desktop.fails["secret_set"] = "keychain did not answer within 10000 ms";
  desktop.held_secret_writes[0]();
  desktop.fails.clear();
  desktop.held_secret_writes[1]();

  EXPECT_EQ(desktop.secrets.at("a1"), "B");
  // When the first save fails, the account's latest write is already the second one. The failure
  // therefore names no account, and the log adds superseded=true.
  EXPECT_EQ(logged(), (Lines{"ERROR keychain write failed account=a1 error=keychain did not "
                             "answer within 10000 ms superseded=true"}));
  EXPECT_EQ(results(), (std::vector<app::Command>{effect_result(result::PersistFailed{
                           AppError(ErrorCode::StorageFailed, "keychain")})}));
}

// Whatever the order of the answers, a failed store names its account only
// when no later write of that account was asked for before it came.
TEST_F(ServicesTest, AFailedStoreNamesItsAccountOnlyWhenNoLaterWriteOfItWasAsked) {
  struct Case {
    const char* name;
    // "set <account> <password>", "delete <account>", or "ok|fail <n>": the
    // n-th write asked for is answered.
    std::vector<std::string> steps;
    // The account of each PersistFailed posted, none when it names none.
    std::vector<std::optional<std::string>> reported;
  };
  // Stands for a PersistFailed that names no account.
  const std::optional<std::string> none;
  // A failure names its account only while its own write is still that account's latest unanswered
  // one. In "B is stored, then A fails", answering B ends the account's entry, so A's later
  // failure names none. In "A is stored, then B fails", B stays the latest until its own failure,
  // which names a1. A delete counts as a write of the account; another account's write does not.
  const Case cases[] = {
      {"A fails after B was asked, B fails too",
       {"set a1 A", "set a1 B", "fail 0", "fail 1"},
       {none, "a1"}},
      {"B is stored, then A fails", {"set a1 A", "set a1 B", "ok 1", "fail 0"}, {none}},
      {"A fails before B is asked", {"set a1 A", "fail 0", "set a1 B", "ok 1"}, {"a1"}},
      {"A is stored, then B fails", {"set a1 A", "set a1 B", "ok 0", "fail 1"}, {"a1"}},
      {"A fails after a delete was asked", {"set a1 A", "delete a1", "fail 0", "ok 1"}, {none}},
      {"A fails after another account's write was asked",
       {"set a1 A", "set a2 X", "fail 0", "ok 1"},
       {"a1"}},
      {"B fails after A was stored", {"set a1 A", "ok 0", "set a1 B", "fail 1"}, {"a1"}},
  };
  const AppError keychain(ErrorCode::StorageFailed, "keychain");
  // Each case gets a fresh keychain, recorder and Services, so write numbering and held writes
  // start over. Only the keychain is given, as these steps reach nothing else.
  for (const Case& c : cases) {
    fakes::FakeDesktop writes;
    fakes::InboxRecorder answers{runtime};
    Services fresh{Deps{.secrets = &writes}};
    writes.hold_secret_writes = true;
    for (const std::string& step : c.steps) {
      std::istringstream words(step);
      std::string verb, what, password;
      words >> verb >> what >> password;
      if (verb == "set") {
        fresh.store_secret(AccountId(what), password, answers.inbox());
      } else if (verb == "delete") {
        fresh.store_secret(AccountId(what), std::nullopt, answers.inbox());
      } else {
        // Fail sets both the store and the delete failure, so it applies to whichever kind the
        // n-th write was. Both are cleared right after, so later answers succeed.
        if (verb == "fail") writes.fails["secret_set"] = writes.fails["secret_remove"] = "locked";
        // Held writes are indexed in the order asked, so "fail 0" answers the first write of the
        // case.
        writes.held_secret_writes.at(std::stoul(what))();
        writes.fails.clear();
      }
    }
    // The answers post through the shared manual runtime, which must run before the recorder holds
    // them.
    runtime.run_until_idle();
    std::vector<app::Command> expected;
    for (const auto& account : c.reported)
      expected.push_back(effect_result(result::PersistFailed{
          keychain, account ? std::optional(AccountId(*account)) : std::nullopt}));
    EXPECT_EQ(answers.commands(), expected) << c.name;
  }
}

// The owner prompt carries the fixed reason. The answer, here a refusal, comes later through the
// held callback and reaches the core as Authenticated.
TEST_F(ServicesTest, AuthenticationAnswerGoesToTheCore) {
  services.authenticate(inbox.inbox());
  EXPECT_EQ(calls(), (Lines{"caller: authenticate_owner mở khóa Vardeko"}));
  ASSERT_TRUE(desktop.pending_authentication);
  desktop.pending_authentication(false);
  EXPECT_EQ(results(), (std::vector<app::Command>{effect_result(result::Authenticated{false})}));
}

// Trimming covers CR, LF, tab and, as the third failure shows, the two-byte no-break space. Left
// in, that space would be a valid 2-byte answer. An HTML page is refused only by its length, and
// the invalid byte 0xFF becomes U+FFFD.
TEST(ProbeAnswer, AcceptsOneTo64BytesOfTrimmedText) {
  struct Case {
    std::string answer;
    app::ProbeResult expected;
  };
  // 60 + 4 = 64 bytes, the longest answer accepted; the next case adds one byte and is refused.
  const std::string ip64 = std::string(60, '1') + "2345";
  const Case cases[] = {
      {"203.0.113.7\n", app::probe::Ip{"203.0.113.7"}},
      {" \t2001:db8::1\r\n", app::probe::Ip{"2001:db8::1"}},
      {ip64, app::probe::Ip{ip64}},
      {ip64 + "6", app::probe::Failed{"unexpected answer"}},
      {"", app::probe::Failed{"unexpected answer"}},
      {" \n\u00a0", app::probe::Failed{"unexpected answer"}},
      {"<!DOCTYPE html><html><head><title>Welcome</title></head><body>It works</body></html>",
       app::probe::Failed{"unexpected answer"}},
      {"1.2.3.4\xff", app::probe::Ip{"1.2.3.4\uFFFD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(probe_answer(c.answer), c.expected) << c.answer;
}

// The probe first reads the account's password from the keychain, then runs the request as a job
// on the blocking pool, and posts ProxyProbed for the account. Both waits are held so each step
// can be checked.
TEST_F(ServicesTest, ProbeRunsOnTheBlockingPoolThroughTheAccountsProxy) {
  runtime.hold_blocking = true;
  desktop.secrets["a1"] = "s3cret";
  desktop.hold_secret_reads = true;
  Proxy proxy{.kind = ProxyKind::Socks5,
              .host = "127.0.0.1",
              .port = 1080,
              .username = "lan",
              .has_password = true};
  services.probe_proxy(AccountId("a1"), proxy, inbox.inbox());
  EXPECT_TRUE(calls().empty()) << "the effect returns before the keychain answers";
  ASSERT_EQ(desktop.held_secret_reads.size(), 1u);
  desktop.held_secret_reads[0]();
  // The keychain's answer queues the request without running it; with hold_blocking set, the job
  // waits for run_one_blocking.
  EXPECT_EQ(calls(), (Lines{"caller: secret_get a1"})) << "the request waits for the pool";
  ASSERT_TRUE(runtime.run_one_blocking());
  EXPECT_EQ(calls(), (Lines{"caller: secret_get a1",
                            "blocking: http_get https://echo.test/ via 127.0.0.1:1080 15s user=lan "
                            "password=s3cret"}));
  EXPECT_EQ(results(), (std::vector<app::Command>{effect_result(
                           result::ProxyProbed{AccountId("a1"), app::probe::Ip{"203.0.113.7"}})}));
}

// The stop path's order: the services are stopped, the run time is stopped and
// destroyed, and only then does the keychain answer a probe that waited for
// it. The probe already running on the blocking pool ends with its result;
// the late answer starts nothing (under ASan, a start on the destroyed run
// time is a use after free).
TEST(ServicesStop, AKeychainAnswerAfterTheStopNeverReachesTheRunTime) {
  fakes::FakeDesktop desktop;
  fakes::ManualRuntime inbox_runtime;
  fakes::InboxRecorder inbox{inbox_runtime};
  auto runtime = std::make_unique<fakes::ManualRuntime>();
  runtime->hold_blocking = true;
  // The run time is owned here so it can be destroyed mid-test. The inbox has its own runtime, so
  // commands can still be read afterwards.
  Services services{Deps{.runtime = runtime.get(), .secrets = &desktop, .http = &desktop}};
  Proxy with_password{.kind = ProxyKind::Http, .host = "proxy.test", .port = 3128,
                      .username = "lan", .has_password = true};
  Proxy without = with_password;
  without.has_password = false;

  desktop.hold_secret_reads = true;
  // The proxy with a password waits on the keychain, while the one without goes straight to the
  // pool. That gives exactly one held read and one held job.
  services.probe_proxy(AccountId("a1"), with_password, inbox.inbox());
  services.probe_proxy(AccountId("a2"), without, inbox.inbox());
  ASSERT_EQ(desktop.held_secret_reads.size(), 1u);
  ASSERT_EQ(runtime->blocking_jobs(), 1u);

  // Order matters: stop, let the running job finish, destroy the run time, and only then answer
  // the keychain.
  services.stop();
  EXPECT_TRUE(runtime->run_one_blocking());
  runtime.reset();
  desktop.held_secret_reads.front()();

  inbox_runtime.run_until_idle();
  // Only a2's probe, already on the pool at the stop, reports; a1's probe is dropped.
  EXPECT_EQ(inbox.commands(),
            (std::vector<app::Command>{effect_result(
                result::ProxyProbed{AccountId("a2"), app::probe::Ip{"203.0.113.7"}})}));
}

// Called directly, so each request is recorded as the caller's rather than the pool's.
TEST_F(ServicesTest, ProbeFailuresCarryTheirText) {
  Proxy with_password{.host = "proxy.test", .port = 3128, .has_password = true};
  Proxy without{.host = "proxy.test", .port = 3128};

  // A read that holds no value: the keychain has no item for the account.
  const desktop::Secrets::Read none = std::optional<std::string>{};

  // No stored item: the empty password.
  EXPECT_EQ(services.fetch_ip(with_password, none),
            app::ProbeResult(app::probe::Ip{"203.0.113.7"}));
  // With the password flag and no stored item, an empty password is sent; without the flag no
  // password field appears at all.
  EXPECT_EQ(calls().back(),
            "caller: http_get https://echo.test/ via proxy.test:3128 15s password=");
  services.fetch_ip(without, none);
  EXPECT_EQ(calls().back(), "caller: http_get https://echo.test/ via proxy.test:3128 15s");

  // A keychain error becomes the probe's failure, keeping the keychain's text.
  EXPECT_EQ(services.fetch_ip(with_password, std::unexpected("keyring locked")),
            app::ProbeResult(app::probe::Failed{"keyring locked"}));
  desktop.fails["http_get"] = "Timeout was reached";
  EXPECT_EQ(services.fetch_ip(without, none),
            app::ProbeResult(app::probe::Failed{"Timeout was reached"}));
  desktop.fails.erase("http_get");
  // An empty answer fails the one-to-64-byte rule.
  desktop.probe_answer = "";
  EXPECT_EQ(services.fetch_ip(without, none),
            app::ProbeResult(app::probe::Failed{"unexpected answer"}));
}

// 1'765'000'000'999 ms is 1765000000.999 s. The fraction is dropped, so 999 ms earlier still gives
// 1765000000, and -5000 ms, before the epoch, gives 0.
TEST(ArchiveName, IsNamedByTheWholeSecond) {
  using std::chrono::milliseconds;
  desktop::TimePoint t{milliseconds(1'765'000'000'999)};
  EXPECT_EQ(archive_name(t), "Vardeko-nhat-ky-1765000000.zip");
  EXPECT_EQ(archive_name(t - milliseconds(999)), archive_name(t)) << "same second, same name";
  EXPECT_EQ(archive_name(desktop::TimePoint{milliseconds(-5000)}), "Vardeko-nhat-ky-0.zip");
}

// The export runs on the blocking pool. It zips the log folder into the Downloads folder, both
// placed by the fake paths under /home/lan, names the archive from the runtime clock, and reports
// its path as LogsExported.
TEST_F(ServicesTest, ExportZipsTheLogFolderIntoDownloadsOnTheBlockingPool) {
  runtime.hold_blocking = true;
  desktop.folder = "/home/lan";
  services.export_logs(inbox.inbox());
  EXPECT_TRUE(calls().empty());
  ASSERT_TRUE(runtime.run_one_blocking());

  // Rebuilt from the manual runtime's clock, which the export reads for its name.
  std::string archive = "/home/lan/Downloads/" + archive_name(runtime.clock().now());
  EXPECT_EQ(calls(), (Lines{"blocking: zip /home/lan/logs " + archive}));
  auto got = results();
  ASSERT_EQ(got.size(), 1u);
  // Compared by its path: a whole LogsExported built here trips g++ 12's
  // -Wmaybe-uninitialized at -O3.
  auto* exported = std::get_if<result::LogsExported>(std::get_if<app::EffectResult>(&got[0]));
  ASSERT_NE(exported, nullptr);
  EXPECT_EQ(exported->outcome.value_or(""), archive);
}

// Each failing step becomes an Internal error. A folder lookup keeps its own text, while a failed
// zip reports the fixed text "ditto failed".
TEST_F(ServicesTest, ExportFailuresComeBackAsErrors) {
  struct Case {
    const char* failing;
    AppError expected;
  };
  const Case cases[] = {
      {"log_dir", AppError(ErrorCode::Internal, "no state folder")},
      {"download_dir", AppError(ErrorCode::Internal, "no state folder")},
      {"zip", AppError(ErrorCode::Internal, "ditto failed")},
  };
  for (const Case& c : cases) {
    // Replaces the whole map each round, so exactly one step fails at a time.
    desktop.fails = {{c.failing, "no state folder"}};
    EXPECT_EQ(services.export_archive(), std::unexpected(c.expected)) << c.failing;
  }
  // Only the archiver's reason is logged: the others reach the user as they are.
  EXPECT_EQ(logged(), (Lines{"WARN log archive failed error=no state folder"}));
}

// A failed open is warned about with the opener's text. A missing log folder is warned about with
// its AppError printed as code and message, and nothing is opened.
TEST_F(ServicesTest, OpenLogFolderOpensItOrLogsWhy) {
  desktop.folder = "/home/lan";
  services.open_log_folder();
  EXPECT_EQ(calls(), (Lines{"caller: open /home/lan/logs"}));

  desktop.open_error = "no file manager";
  services.open_log_folder();
  desktop.fails["log_dir"] = "HOME unset";
  services.open_log_folder();
  // Still two opens: the third call found no log folder and opened nothing.
  EXPECT_EQ(calls().size(), 2u);
  EXPECT_EQ(logged(), (Lines{"WARN open log folder failed error=no file manager",
                             "WARN no log folder error=Internal: HOME unset"}));
}

}  // namespace
}  // namespace vardeko_lib::system
