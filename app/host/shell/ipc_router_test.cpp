/*
 * Drives IpcRouter through `send`, which puts each answer, as ipc_answer text, into `answers_` at
 * the slot reserved when the message went out. Handlers installed by the tests record each call
 * they get in `calls_`. The tests cover malformed messages, the size limit, keys given twice, and
 * calls that wait for `open`.
 */
#include "app/host/shell/ipc_router.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/host/shell/ipc_script.h"

namespace vardeko_lib::shell {
namespace {

using vardeko_core::kernel::Json;

class IpcRouterTest : public ::testing::Test {
 protected:
  // Sends one message; its answer as {"ok"/"err": value} text lands in answers_.
  void send(std::string_view message, std::string_view label = "shell",
            std::size_t max_bytes = std::numeric_limits<std::size_t>::max()) {
    // The slot index is taken before the call goes out, so an answer that comes later still lands
    // at its own message. "pending" stays in the slot until that answer arrives.
    auto index = answers_.size();
    answers_.push_back("pending");
    router_.receive(
        label, "vardeko://localhost/index.html", message,
        [this, index](ipc::Answer a) { answers_[index] = ipc_answer(a.has_value(), a ? *a : a.error()); },
        max_bytes);
  }

  IpcRouter router_;
  std::vector<std::string> calls_;
  std::vector<std::string> answers_;
};

TEST_F(IpcRouterTest, BrokenMessagesAreAnsweredAtOnceWithAnError) {
  // These are, in order: text that does not parse, truncated JSON, no "cmd", a "cmd" that is not a
  // string, and a top-level value that is not a record.
  for (std::string_view message : {"", "[", R"({"args":{}})", R"({"cmd":5})", "\"snapshot\""}) {
    send(message);
    EXPECT_TRUE(answers_.back().starts_with(R"({"err":"invalid IPC message: )"))
        << message << " " << answers_.back();
  }
}

// A service page's message over the size limit is refused unread; one of
// exactly the limit is taken.
TEST_F(IpcRouterTest, MessagesOverTheLimitAreRefusedUnread) {
  router_.open([this](ipc::Call call, ipc::Respond respond) {
    calls_.push_back(call.command);
    respond(Json(nullptr));
  });
  const std::string head = R"({"cmd":"page_message","args":{"pad":")";
  const std::string tail = R"("}})";
  const std::size_t limit = 64 * 1024;
  auto sized = [&](std::size_t bytes) {
    // This builds a message of exactly `bytes` bytes by padding the string with 'x'. For example,
    // sized(65536) is 65536 bytes long.
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
  };
  // Not even its syntax is looked at.
  const std::string broken = "[" + std::string(limit, ' ');
  for (const std::string& message : {sized(limit + 1), sized(1 << 20), broken}) {
    send(message, "acct-a_1", limit);
  }
  EXPECT_EQ(answers_, std::vector<std::string>(3, R"({"err":"invalid IPC message: too large"})"));
  EXPECT_TRUE(calls_.empty());
  // A message of exactly the limit is taken and handled.
  send(sized(limit), "acct-a_1", limit);
  EXPECT_EQ(answers_.back(), R"({"ok":null})");
  EXPECT_EQ(calls_, std::vector<std::string>{"page_message"});
}

// A key given twice would leave the choice between its values to the parser: the
// whole message is refused, wherever the key stands.
TEST_F(IpcRouterTest, KeyGivenTwiceMakesTheMessageUnreadable) {
  router_.open([this](ipc::Call call, ipc::Respond respond) {
    calls_.push_back(call.command);
    respond(Json(nullptr));
  });
  // The keys given twice sit at different depths. The error names the key, and no call reaches the
  // handler.
  send(R"({"cmd":"dispatch","args":{"command":)"
       R"({"type":"updateAccount","id":"a","id":"b","patch":{"name":"x"}}}})");
  send(R"({"cmd":"page_message","args":{"message":{"type":"notify","title":"a","title":"b"}}})",
       "acct-a_1");
  send(R"({"cmd":"dispatch","args":{"command":{"type":"updateAccount","id":"a","patch":)"
       R"({"name":"x","name":"y"}}}})");
  // A key given twice is also refused at the top level, even when it is "cmd" itself.
  send(R"({"cmd":"snapshot","cmd":"dispatch"})");
  EXPECT_EQ(answers_,
            (std::vector<std::string>{R"({"err":"invalid IPC message: duplicate field `id`"})",
                                      R"({"err":"invalid IPC message: duplicate field `title`"})",
                                      R"({"err":"invalid IPC message: duplicate field `name`"})",
                                      R"({"err":"invalid IPC message: duplicate field `cmd`"})"}));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(IpcRouterTest, CallsWaitForTheHostAndKeepTheirOrder) {
  send(R"({"cmd":"snapshot"})");
  send(R"({"cmd":"dispatch","args":{"command":{"type":"x"}}})");
  send(R"({"cmd":"ui_error","args":null})", "acct-a_1");
  // With no handler yet, every answer is still "pending".
  EXPECT_EQ(answers_, (std::vector<std::string>(3, "pending")));
  router_.open([this](ipc::Call call, ipc::Respond respond) {
    calls_.push_back(call.webview + " " + call.command + " " + call.page + " " +
                     vardeko_core::kernel::dump(call.args));
    respond(Json(call.command));
  });
  // The replay keeps the arrival order and each call's label and page address. A missing or null
  // args arrives as {}.
  EXPECT_EQ(calls_, (std::vector<std::string>{
                        "shell snapshot vardeko://localhost/index.html {}",
                        R"(shell dispatch vardeko://localhost/index.html {"command":{"type":"x"}})",
                        "acct-a_1 ui_error vardeko://localhost/index.html {}"}));
  EXPECT_EQ(answers_, (std::vector<std::string>{R"({"ok":"snapshot"})", R"({"ok":"dispatch"})",
                                                R"({"ok":"ui_error"})"}));
  // Once open, calls go straight through.
  send(R"({"cmd":"snapshot"})");
  // After `open`, the answer arrives inside `send` itself, with nothing left waiting.
  EXPECT_EQ(answers_.back(), R"({"ok":"snapshot"})");
}

}  // namespace
}  // namespace vardeko_lib::shell
