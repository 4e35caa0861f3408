/*
 * Tests Ipc against a real actor that runs on a fake main thread, a fake desktop and a manual
 * runtime, using the built-in permission table. Calls go through the fixture's call helper, which
 * also runs the runtime until idle so that dispatch answers arrive before it returns. Each test
 * then checks the answers, the log lines, the actor's snapshot and the count of UUIDs made, which
 * shows whether a call got as far as making ids.
 */
#include "app/host/ipc/ipc.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/host/context/security_policy.h"
#include "app/host/fakes/fake_desktop.h"
#include "app/host/fakes/log_capture.h"
#include "app/host/fakes/memory_store.h"
#include "core/app/core_test_support.h"

namespace vardeko_lib::ipc {
namespace {

namespace app = vardeko_core::app;
namespace kernel = vardeko_core::kernel;
using Lines = std::vector<std::string>;

constexpr const char* kFrontEnd = "vardeko://localhost/index.html";

class IpcTest : public ::testing::Test {
 protected:
  // The UUID source counts its calls into the last byte, so tests can check ids by number and see
  // whether any were made at all.
  IpcTest() {
    auto authority = permissions::Authority::create(security_policy::builtin_capabilities());
    ipc = std::make_unique<Ipc>(std::make_shared<permissions::Authority>(std::move(*authority)),
                                [this] {
                                  kernel::Uuid u{};
                                  // The first call gives a UUID that is zero except for a final
                                  // byte of 1, written 000…001.
                                  u[15] = static_cast<std::uint8_t>(++uuids);
                                  return u;
                                });
  }
  // Stops the actor before the runtime and fakes it runs on are destroyed.
  ~IpcTest() override { actor.stop(); }

  // Calls and collects the answer (run the actor's turns first for dispatch).
  std::optional<Answer> call(std::string command, Json args, std::string webview = "shell",
                             std::string page = kFrontEnd) {
    // Shared with the callback so the slot outlives any copy of it; it stays empty if the call
    // never answers.
    auto answer = std::make_shared<std::optional<Answer>>();
    ipc->invoke(Call{std::move(command), std::move(args), std::move(webview), std::move(page)},
                [answer](Answer a) { *answer = std::move(a); });
    // Lets a dispatch's actor turn run, so its answer is in place before the helper returns.
    runtime.run_until_idle();
    return *answer;
  }

  int uuids = 0;
  fakes::FakeMainThread main;
  fakes::FakeDesktop desktop;
  fakes::ManualRuntime runtime;
  // Declared after main, desktop and runtime, so those exist when the actor starts on them.
  actor::Actor actor =
      actor::Actor::start(desktop.app(main, runtime),
                          app::Core(app::Persisted::make_default(), app::testing::test_catalog()),
                          std::make_shared<fakes::MemoryStore>());
  // Made in the constructor with the counting UUID source, which captures this.
  std::unique_ptr<Ipc> ipc;
};

TEST_F(IpcTest, RefusedCallsDoNothing) {
  ipc->set_actor(actor);
  fakes::LogCapture logs;
  struct Case {
    const char* command;
    const char* webview;
    const char* page;
  };
  // Each row asks for a command that the table does not grant to that web view or calling page, or
  // uses a name whose case differs from the table's.
  const Case cases[] = {
      {"page_message", "shell", kFrontEnd},
      {"dispatch", "acct-a1_0", "https://web.telegram.org/k/"},
      {"snapshot", "acct-a1_0", kFrontEnd},
      {"ui_error", "popup-a1-0", kFrontEnd},
      {"dispatch", "shell", "https://evil.example/"},
      {"Snapshot", "shell", kFrontEnd},
  };
  for (const Case& c : cases) {
    // The same args would read for both message and command, so any failure must come from the
    // permission check and not from reading.
    auto answer = call(c.command, {{"message", "x"}, {"command", {{"type", "lock"}}}},
                       c.webview, c.page);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(*answer, std::unexpected(Json(fmt::format("{} not allowed on this page", c.command))));
  }
  // No log line, no UUID and revision 0 show that a refused call reached neither the argument
  // reader nor the actor.
  EXPECT_TRUE(logs.lines().empty());
  EXPECT_EQ(uuids, 0);
  EXPECT_EQ(actor.snapshot().rev, 0u);
}

Json rename(const std::string& id, const std::string& name) {
  return {{"command", {{"type", "renameAccount"}, {"id", id}, {"name", name}}}};
}

TEST_F(IpcTest, DispatchAnswersTheVerdictAndKeepsSendingOrder) {
  ipc->set_actor(actor);
  fakes::LogCapture logs;
  Json create = {{"command", {{"type", "createAccount"}, {"recipe", "zalo"}, {"name", "Lan"}}}};
  // Each dispatch answers null only after the run_until_idle inside call lets the actor run its
  // turn.
  EXPECT_EQ(call("dispatch", create), Answer(Json(nullptr)));
  EXPECT_EQ(call("dispatch", create), Answer(Json(nullptr)));
  // Each creation got its own fresh account id and profile.
  auto accounts = actor.snapshot().accounts.accounts;
  ASSERT_EQ(accounts.size(), 2u);
  // Two creations take four UUIDs in the order handle makes them: account 1 and profile 2, then
  // account 3 and profile 4.
  EXPECT_EQ(accounts[0].id.str(), "00000000000000000000000000000001");
  EXPECT_EQ(accounts[0].profile.hyphenated(), "00000000-0000-0000-0000-000000000002");
  EXPECT_EQ(accounts[1].id.str(), "00000000000000000000000000000003");
  EXPECT_EQ(accounts[1].profile.hyphenated(), "00000000-0000-0000-0000-000000000004");

  auto refused = call("dispatch", rename("ghost", "A"));
  // An unknown account is a rejected command: the page gets the AppError as JSON, and the actor
  // logs the rejection at INFO.
  EXPECT_EQ(refused, Answer(std::unexpected(Json::parse(R"({"code":"account_not_found"})"))));
  EXPECT_EQ(logs.count("INFO vardeko_lib::actor: command rejected error=AccountNotFound"), 1u);

  // Several calls in a row reach the actor in the order they were sent, even
  // though their answers come later.
  std::vector<Answer> answers;
  // Three dispatches are sent back to back without running the runtime in between.
  for (const char* name : {"A", "B", "C"})
    ipc->invoke(Call{"dispatch", rename(accounts[0].id.str(), name), "shell", kFrontEnd},
                [&](Answer a) { answers.push_back(std::move(a)); });
  // Nothing has answered yet, because each answer waits for the actor's turn and the runtime has
  // not run.
  EXPECT_TRUE(answers.empty());
  runtime.run_until_idle();
  EXPECT_EQ(answers, std::vector<Answer>(3, Answer(Json(nullptr))));
  // The final name is C, the last one sent, so the three renames reached the actor in sending
  // order.
  EXPECT_EQ(actor.snapshot().accounts.accounts[0].name, "C");
}

TEST_F(IpcTest, DispatchWithACommandThatDoesNotReadMakesNoIds) {
  ipc->set_actor(actor);
  // An unknown variant fails reading, with the reader's own text after the usual prefix.
  auto answer = call("dispatch", {{"command", {{"type", "fly"}}}});
  ASSERT_TRUE(answer && !answer->has_value());
  EXPECT_TRUE(answer->error().get<std::string>().starts_with(
      "invalid args `command` for command `dispatch`: unknown variant `fly`, expected one of "))
      << answer->error();
  answer = call("dispatch", Json::object());
  EXPECT_EQ(answer, Answer(std::unexpected(Json("invalid args `command` for command `dispatch`: "
                                                "command dispatch missing required key command"))));
  // Neither bad call made a UUID, because ids are made only after the command reads.
  EXPECT_EQ(uuids, 0);
  EXPECT_EQ(actor.snapshot().rev, 0u);
}

TEST_F(IpcTest, ActorNotYetRunning) {
  for (const char* command : {"dispatch", "snapshot"}) {
    // Without set_actor, both commands fail with the missing-actor error, whatever their args.
    auto answer = call(command, {{"command", {{"type", "lock"}}}});
    ASSERT_TRUE(answer && !answer->has_value()) << command;
  }
  // Reports from the front end do not need it.
  EXPECT_EQ(call("ui_error", {{"message", "x"}}), Answer(Json(nullptr)));
}

TEST_F(IpcTest, SnapshotIsTheWholeView) {
  ipc->set_actor(actor);
  call("dispatch", {{"command", {{"type", "createAccount"}, {"recipe", "zalo"}, {"name", "Lan"}}}});
  auto answer = call("snapshot", Json::object());
  ASSERT_TRUE(answer && answer->has_value());
  // The call's answer is exactly the JSON of the actor's own view after the creation.
  EXPECT_EQ(**answer, app::to_json(actor.snapshot()));
  // The new account's view, then its session's: it became the active one.
  EXPECT_EQ((**answer)["rev"], 2);
}

TEST_F(IpcTest, PageMessageGoesToTheAccountBehindTheWebView) {
  fakes::LogCapture logs("vardeko_lib=debug");
  // Called directly, with no permission check; the first label names an account and the second
  // does not.
  page_message(actor, "acct-a_b_12", vardeko_core::bridge::page::Heartbeat{});
  page_message(actor, "popup-a-1", vardeko_core::bridge::page::Heartbeat{});
  runtime.run_until_idle();
  // The warning is logged at once inside page_message, while the accepted message is logged only
  // when the runtime runs the actor. So WARN comes first even though its call was made second.
  EXPECT_EQ(logs.lines(), (Lines{"WARN vardeko_lib::ipc: page_message from a non-account webview "
                                 "ignored",
                                 "DEBUG vardeko_lib::actor: handle command=\"Bridge::Page\""}));
}

TEST_F(IpcTest, PageMessageFromAServicePage) {
  ipc->set_actor(actor);
  fakes::LogCapture logs("vardeko_lib=debug");
  // An account web view whose page is a service's origin may send page_message.
  auto answer = call("page_message", {{"message", {{"type", "heartbeat"}}}}, "acct-a1_0",
                     "https://web.whatsapp.com/");
  EXPECT_EQ(answer, Answer(Json(nullptr)));
  EXPECT_EQ(logs.lines(), Lines{"DEBUG vardeko_lib::actor: handle command=\"Bridge::Page\""});

  // An unknown message type, and then a missing message, are refused while reading and never reach
  // the actor, so the log keeps its single line.
  answer = call("page_message", {{"message", {{"type", "ping"}}}}, "acct-a1_0",
                "https://web.whatsapp.com/");
  EXPECT_EQ(answer, Answer(std::unexpected(Json("invalid args `message` for command "
                                                "`page_message`: unknown variant `ping`, expected "
                                                "`notify` or `heartbeat`"))));
  answer = call("page_message", Json::object(), "acct-a1_0", "https://web.whatsapp.com/");
  EXPECT_EQ(answer, Answer(std::unexpected(Json("invalid args `message` for command "
                                                "`page_message`: command page_message missing "
                                                "required key message"))));
  EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(IpcTest, UiErrorIsCutAndCannotForgeLines) {
  fakes::LogCapture logs;
  std::string long_text;
  // 3000 characters, 9000 bytes, which is over the 2000-character limit.
  for (int i = 0; i < 3000; ++i) long_text += "ệ";  // three bytes each
  EXPECT_EQ(call("ui_error", {{"message", long_text}}), Answer(Json(nullptr)));
  // A newline in a report could start a line that looks like a real log entry; the log writes it
  // escaped as \n instead.
  EXPECT_EQ(call("ui_error", {{"message", "boom\n2026-01-01T00:00:00.000000Z  INFO x: y"}}),
            Answer(Json(nullptr)));
  // A number as message fails to read and logs nothing, which is why only two lines follow.
  EXPECT_FALSE(call("ui_error", {{"message", 5}})->has_value());
  auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 2u);
  std::string kept;
  for (int i = 0; i < 2000; ++i) kept += "ệ";
  // What remains is 2000 whole characters (6000 bytes), cut on a character boundary.
  EXPECT_EQ(lines[0], "ERROR ui: " + kept);
  EXPECT_EQ(lines[1], "ERROR ui: boom\\n2026-01-01T00:00:00.000000Z  INFO x: y");
}

TEST_F(IpcTest, CommandTableHoldsOnlyTheFourCommands) {
  ipc->set_actor(actor);
  bool answered = false;
  Respond respond = [&](Answer) { answered = true; };
  // Wrong case, a trailing space, an event command that only invoke handles, and a hyphen instead
  // of an underscore: none is in handle's table, and none answers.
  for (const char* name : {"Snapshot", "snapshot ", "plugin:event|listen", "page-message"})
    EXPECT_FALSE(ipc->handle(Call{name, Json::object(), "shell", kFrontEnd}, respond)) << name;
  EXPECT_FALSE(answered);
  // A known name both answers and returns true.
  EXPECT_TRUE(ipc->handle(Call{"snapshot", Json::object(), "shell", kFrontEnd}, respond));
  EXPECT_TRUE(answered);
}

TEST_F(IpcTest, EventSubscriptions) {
  // Listen answers with the subscription's number, which unlisten takes back as eventId.
  auto first = call("plugin:event|listen", {{"event", "vardeko://ui"}, {"handler", 4}});
  auto second = call("plugin:event|listen", {{"event", "vardeko://ui"}, {"handler", 9}});
  ASSERT_TRUE(first && first->has_value() && second && second->has_value());
  auto subs = ipc->events().of("shell", "vardeko://ui");
  ASSERT_EQ(subs.size(), 2u);
  // Subscriptions keep their listening order, so the second handler is second in the list.
  EXPECT_EQ(subs[1].handler, 9u);
  EXPECT_EQ(call("plugin:event|unlisten", {{"event", "vardeko://ui"}, {"eventId", **first}}),
            Answer(Json(nullptr)));
  EXPECT_EQ(ipc->events().of("shell", "vardeko://ui").size(), 1u);
  // A negative handler does not read as an unsigned 32-bit number and is refused.
  EXPECT_FALSE(call("plugin:event|listen", {{"event", "vardeko://ui"}, {"handler", -1}})->has_value());
  // Subscriptions belong to one web view: these were made from shell, so another label has none.
  EXPECT_TRUE(ipc->events().of("acct-a_1", "vardeko://ui").empty());
}

TEST(FireScript, PayloadIsDataOnly) {
  EXPECT_EQ(fire_script(3, "vardeko://ui", 7, R"({"t":"a\u2028b"})"),
            R"(window.__vardeko.fire(3,{"event":"vardeko://ui","id":7,"payload":{"t":"a\u2028b"}}))");
  // Raw U+2028 and U+2029 bytes in the payload become escapes, while the quote in the event name
  // is escaped by the JSON writer.
  EXPECT_EQ(fire_script(1, "e\"</script>", 2, "\"\xE2\x80\xA8\xE2\x80\xA9\""),
            R"(window.__vardeko.fire(1,{"event":"e\"</script>","id":2,"payload":"\u2028\u2029"}))");
}

}  // namespace
}  // namespace vardeko_lib::ipc
