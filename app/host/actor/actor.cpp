/*
 * Runs the actor's single task: each inbox message goes through turn(), which holds the core's
 * mutex while the Core handles the command, the state to save reaches the persister and the view
 * messages reach the shell window. The task then carries out the output's events and effects
 * outside the lock. The CoreCell is shared by the task and the Actor, so snapshot() takes the same
 * mutex as the turns.
 */
#include "app/host/actor/actor.h"

#include "app/host/effect_runner/effect_runner.h"
#include "app/host/logging/logger.h"
#include "core/kernel/overloaded.h"

namespace vardeko_lib::actor {

namespace {

namespace app = vardeko_core::app;
using vardeko_core::kernel::overloaded;

// Log target, window label and event name used by every turn.
constexpr std::string_view kTarget = "vardeko_lib::actor";
constexpr std::string_view kShell = "shell";
constexpr std::string_view kUiEvent = "vardeko://ui";

// The task's own state: everything a turn and its effects need.
class Task final : public Server {
 public:
  Task(desktop::App app, std::shared_ptr<CoreCell> core,
       std::shared_ptr<vardeko_core::infra::ConfigStore> store, const Inbox& inbox,
       bool state_was_read)
      : app_(app), core_(std::move(core)), persister_(std::move(store), inbox, *app.runtime),
        runner_(app, inbox, state_was_read) {}

  // Called by the inbox's drain one message at a time, so turns on this task never overlap.
  void serve(Msg msg) override {
    std::visit(overloaded{
                   [&](msg::Command& m) { run_effects(turn(app_, *core_, persister_, std::move(m.command))); },
                   [&](msg::Request& m) {
                     // out.error is copied into the reply because `out` is moved into run_effects
                     // right after.
                     app::Output out = turn(app_, *core_, persister_, std::move(m.command));
                     m.reply.send(out.error);
                     run_effects(std::move(out));
                   },
                   [&](msg::Shutdown& m) {
                     // The turn's effects are dropped; the pending state is
                     // written here on the task, after any write in progress.
                     (void)turn(app_, *core_, persister_, app::Command{app::command::Shutdown{}});
                     persister::write_pending(*persister_.shared());
                     // Set only after the write returns, so whoever sees the acknowledgement finds
                     // the newest state saved; the task keeps serving later messages.
                     m.ack->set_value();
                   },
               },
               msg);
  }

 private:
  // Runs after turn() has released the core's lock: the events first, then each effect in the
  // order the Core listed them.
  void run_effects(app::Output out) {
    runner_.run_events(out.events);
    for (auto& effect : out.effects) runner_.run(std::move(effect));
  }

  desktop::App app_;
  std::shared_ptr<CoreCell> core_;
  persister::Persister persister_;
  effect_runner::EffectRunner runner_;
};

}  // namespace

app::Output turn(const desktop::App& app, CoreCell& core, persister::Persister& persister,
                 app::Command command) {
  // The lock spans the whole turn, emissions included, so a snapshot taken meanwhile sees none or
  // all of the turn's changes.
  std::lock_guard lock(core.mutex);
  // Checked first so the command name and its quoting are built only when DEBUG is on for this
  // target.
  if (logging::enabled(logging::Level::Debug, kTarget))
    logging::log(logging::Level::Debug, kTarget, "handle",
                 {{"command", logging::quoted(app::command_name(command))}});
  std::uint64_t now = desktop::epoch_millis(app.clock().now());
  app::Output out = core.core.handle(std::move(command), now);
  if (out.error)
    logging::log(logging::Level::Info, kTarget, "command rejected", {{"error", out.error->text()}});
  // Only the persisted state is handed over; when it reaches the store is left to the persister.
  if (out.persist) persister.hand_off(core.core.persisted());
  for (const app::UiEvent& event : out.ui) {
    auto emitted = app.windows->emit(kShell, kUiEvent, vardeko_core::kernel::dump(app::to_json(event)));
    // A failed emission is logged and the loop moves on to the next view message; the turn still
    // returns its output.
    if (!emitted)
      logging::log(logging::Level::Warn, kTarget, "emit failed", {{"error", emitted.error()}});
  }
  return out;
}

Actor Actor::start(desktop::App app, app::Core core,
                   std::shared_ptr<vardeko_core::infra::ConfigStore> store, bool state_was_read) {
  // The inbox exists before the task so the task can hold a copy; serve_with then starts draining
  // anything posted earlier.
  Inbox inbox = Inbox::create(*app.runtime);
  auto cell = std::make_shared<CoreCell>(std::move(core));
  inbox.serve_with(std::make_shared<Task>(app, cell, std::move(store), inbox, state_was_read));
  return Actor(std::move(inbox), std::move(cell));
}

void Actor::request(app::Command command,
                    std::function<void(std::expected<void, AppError>)> reply) const {
  ReplySlot slot([reply = std::move(reply)](std::optional<AppError> error) {
    if (error)
      reply(std::unexpected(std::move(*error)));
    else
      reply({});
  });
  // A refused message drops the slot, which answers "actor stopped".
  (void)inbox_.post(msg::Request{std::move(command), std::move(slot)});
}

app::Snapshot Actor::snapshot() const {
  std::lock_guard lock(core_->mutex);
  return core_->core.snapshot();
}

void Actor::shutdown_blocking(std::chrono::milliseconds limit) const {
  auto ack = std::make_shared<std::promise<void>>();
  std::future<void> acknowledged = ack->get_future();
  if (!inbox_.post(msg::Shutdown{std::move(ack)})) return;
  // Returns on the acknowledgement, at the limit, or when the task drops the
  // promise (the future then holds a broken promise, which is ready too).
  acknowledged.wait_for(limit);
}

}  // namespace vardeko_lib::actor
