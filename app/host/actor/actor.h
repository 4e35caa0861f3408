#pragma once
// The actor owns the Core for the whole life of the process and is the only
// place where commands reach it. One turn per message: the Core handles the
// command under its lock, the view messages go to the front end, the saved
// state goes to the persister; after the lock is released the turn's events
// that the desktop follows, then its effects, are carried out in order.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>

#include "app/host/actor/inbox.h"
#include "app/host/desktop/app.h"
#include "app/host/persister/persister.h"
#include "core/app/core.h"
#include "core/infra/config_store.h"

namespace vardeko_lib::actor {

inline constexpr std::chrono::seconds kShutdownWait{3};

// The Core behind the one mutex that the actor's turns and the snapshot take.
struct CoreCell {
  explicit CoreCell(vardeko_core::app::Core core) : core(std::move(core)) {}
  std::mutex mutex;
  vardeko_core::app::Core core;
};

class Actor {
 public:
  // Builds the persister and the effect runner and starts serving the inbox
  // on the run time. `state_was_read`: whether start-up read the saved state
  // (false after a failed load that fell back to defaults).
  static Actor start(desktop::App app, vardeko_core::app::Core core,
                     std::shared_ptr<vardeko_core::infra::ConfigStore> store,
                     bool state_was_read = true);

  const Inbox& inbox() const { return inbox_; }

  // Posts the command with a reply slot. `reply` receives the turn's verdict
  // once the turn has run and before any of its effects has started (on the
  // actor's task), or "actor stopped" when the actor cannot answer.
  void request(vardeko_core::app::Command command,
               std::function<void(std::expected<void, AppError>)> reply) const;

  // The whole view, under the core's lock: waits for a running turn.
  vardeko_core::app::Snapshot snapshot() const;

  // Sends the shutdown message and waits at most `limit` for its
  // acknowledgement; returns at once when the actor has stopped.
  void shutdown_blocking(std::chrono::milliseconds limit = kShutdownWait) const;

  // Closes the inbox: what is queued is dropped and the task's state released.
  void stop() const { inbox_.close(); }

 private:
  Actor(Inbox inbox, std::shared_ptr<CoreCell> core)
      : inbox_(std::move(inbox)), core_(std::move(core)) {}
  Inbox inbox_;
  std::shared_ptr<CoreCell> core_;
};

// One turn: lock, log the command at DEBUG, read the clock, handle, log a
// refusal, hand a save to the persister, emit every view message to "shell",
// unlock. Returns the Core's output.
vardeko_core::app::Output turn(const desktop::App& app, CoreCell& core,
                               persister::Persister& persister,
                               vardeko_core::app::Command command);

}  // namespace vardeko_lib::actor
