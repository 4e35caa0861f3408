#include "app/host/actor/inbox.h"

#include <deque>
#include <mutex>

#include "app/host/logging/logger.h"

namespace vardeko_lib::actor {

namespace {
constexpr std::string_view kTarget = "vardeko_lib::actor";
}

AppError actor_stopped() {
  return AppError(vardeko_core::kernel::ErrorCode::Internal, "actor stopped");
}

ReplySlot& ReplySlot::operator=(ReplySlot&& other) noexcept {
  if (this != &other) {
    if (reply_) reply_(actor_stopped());
    reply_ = std::exchange(other.reply_, nullptr);
  }
  return *this;
}

ReplySlot::~ReplySlot() {
  if (reply_) reply_(actor_stopped());
}

void ReplySlot::send(std::optional<AppError> error) {
  if (auto reply = std::exchange(reply_, nullptr)) reply(std::move(error));
}

// The queue and the task that drains it. At most one drain runs at a time, so
// messages are served one after the other in posting order; the drain may run
// on a different worker each time it is started.
class Channel : public std::enable_shared_from_this<Channel> {
 public:
  explicit Channel(desktop::Runtime& runtime) : runtime_(runtime) {}

  bool push(Msg msg) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      queue_.push_back(std::move(msg));
      if (draining_ || !server_) return true;
      draining_ = true;
    }
    return start_drain();
  }

  void serve_with(std::shared_ptr<Server> server) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      server_ = std::move(server);
      if (draining_ || queue_.empty()) return;
      draining_ = true;
    }
    start_drain();
  }

  void close() {
    std::deque<Msg> dropped;
    std::shared_ptr<Server> server;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      dropped.swap(queue_);
      server.swap(server_);
    }
    // Both are released here, outside the lock: dropped requests answer
    // "actor stopped" and may post again.
  }

 private:
  bool start_drain() {
    if (runtime_.spawn([self = shared_from_this()] { self->drain(); })) return true;
    close();  // the run time has stopped: nobody will ever serve this queue
    return false;
  }

  void drain() {
    while (true) {
      Msg msg;
      std::shared_ptr<Server> server;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty() || !server_) {
          draining_ = false;
          return;
        }
        msg = std::move(queue_.front());
        queue_.pop_front();
        server = server_;
      }
      server->serve(std::move(msg));
    }
  }

  desktop::Runtime& runtime_;
  std::mutex mutex_;
  std::deque<Msg> queue_;
  std::shared_ptr<Server> server_;
  bool draining_ = false;
  bool closed_ = false;
};

Inbox Inbox::create(desktop::Runtime& runtime) {
  return Inbox(std::make_shared<Channel>(runtime));
}

void Inbox::send(vardeko_core::app::Command command) const {
  if (!post(msg::Command{std::move(command)}))
    logging::log(logging::Level::Warn, kTarget, "command dropped: actor stopped");
}

bool Inbox::post(Msg msg) const { return channel_->push(std::move(msg)); }

void Inbox::serve_with(std::shared_ptr<Server> server) const {
  channel_->serve_with(std::move(server));
}

void Inbox::close() const { channel_->close(); }

}  // namespace vardeko_lib::actor
