#pragma once
// The actor's unbounded queue. Every producer of commands in the host holds a
// copy of the Inbox; a single task on the run time takes one message at a time,
// strictly in the order they were posted. Sending never blocks and never waits
// for that task.
#include <future>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/host/desktop/runtime.h"
#include "core/app/command.h"
#include "core/kernel/error.h"

namespace vardeko_lib::actor {

using vardeko_core::kernel::AppError;

// The AppError of a request that the actor could not take or answer.
AppError actor_stopped();

// The one-shot answer of a request: the turn's error, none when accepted.
// Dropping the slot unanswered answers "actor stopped", so a requester always
// hears back.
class ReplySlot {
 public:
  using Reply = std::function<void(std::optional<AppError>)>;
  explicit ReplySlot(Reply reply) : reply_(std::move(reply)) {}
  ReplySlot(ReplySlot&& other) noexcept : reply_(std::exchange(other.reply_, nullptr)) {}
  ReplySlot& operator=(ReplySlot&& other) noexcept;
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;
  ~ReplySlot();

  void send(std::optional<AppError> error);

 private:
  Reply reply_;
};

namespace msg {
// Nobody waits for its outcome.
struct Command {
  vardeko_core::app::Command command;
};
struct Request {
  vardeko_core::app::Command command;
  ReplySlot reply;
};
// Acknowledged with one empty message once the actor has shut down.
struct Shutdown {
  std::shared_ptr<std::promise<void>> ack;
};
}  // namespace msg

using Msg = std::variant<msg::Command, msg::Request, msg::Shutdown>;

// Takes the messages, one at a time.
class Server {
 public:
  virtual ~Server() = default;
  virtual void serve(Msg msg) = 0;
};

class Channel;

class Inbox {
 public:
  static Inbox create(desktop::Runtime& runtime);

  // Posts a command nobody waits for. When the actor has stopped, the command
  // is dropped with WARN "command dropped: actor stopped".
  void send(vardeko_core::app::Command command) const;
  // Posts any message; false when the actor has stopped (the message is then
  // dropped, and a request's slot answers "actor stopped").
  bool post(Msg msg) const;

  // Installs the one consumer; messages posted before it wait for it.
  void serve_with(std::shared_ptr<Server> server) const;
  // Stops the queue: later posts fail, waiting messages are dropped and the
  // consumer is released once it has finished its current message.
  void close() const;

 private:
  explicit Inbox(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  std::shared_ptr<Channel> channel_;
};

}  // namespace vardeko_lib::actor
