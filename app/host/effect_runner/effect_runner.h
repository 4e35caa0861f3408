#pragma once
// Carries out the core's effects, each on its own thread: whatever touches
// windows, web views, the badge, the tray or the global shortcut on the main
// thread; the tick timer and the launch clean-up of web data stores as tasks
// of their own; the rest on the actor's task, from where the proxy probe and
// the log export move on to the blocking pool. `run` never waits for work it
// has handed on; outcomes the core must know come back through the inbox.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/host/actor/inbox.h"
#include "app/host/desktop/app.h"
#include "app/host/effect_runner/main_order.h"
#include "core/app/effect.h"
#include "core/app/event.h"

namespace vardeko_lib::effect_runner {

using vardeko_core::kernel::ProfileId;

class EffectRunner {
 public:
  // `state_was_read`: false when start-up could not read the saved state and
  // began from defaults. The launch clean-up then removes only the purge
  // queue: the accounts of the unreadable file still own their data stores.
  EffectRunner(desktop::App app, actor::Inbox inbox, bool state_was_read = true);

  // On the actor's task, outside the core's lock, one effect at a time in the
  // turn's order.
  void run(vardeko_core::app::Effect effect);
  // The turn's events the desktop follows, before the turn's effects run:
  // the application's lock goes to the web views, in the main thread's order
  // with their work, so that a window made or focused after the lock stays
  // off the screen.
  void run_events(const std::vector<vardeko_core::app::Event>& events);

 private:
  void run_system(vardeko_core::app::Effect effect);
  // Posts work to the main thread, behind earlier work on the same web views
  // (see MainOrder). When the main loop is gone: ERROR "main thread
  // unavailable", PersistFailed to the core, then `on_lost`, if any.
  void on_main(std::function<void()> work, Scope scope, std::function<void()> on_lost = {});

  desktop::App app_;
  actor::Inbox inbox_;
  bool state_was_read_;
  MainOrder main_order_;
};

// Posts Tick with the system's fresh idle time and UTC offset at `at`
// (milliseconds since the Unix epoch), or at once when that has passed.
void schedule_tick(const desktop::App& app, actor::Inbox inbox, std::uint64_t at);

// Removes the data stores one after the other; `done` gets those removed. A
// store still in use is logged and left for the next launch.
void remove(const desktop::App& app, std::vector<ProfileId> profiles,
            std::function<void(std::vector<ProfileId>)> done);

// The launch clean-up: the purge queue, then every listed store that neither
// the queue nor an account names (only when `strays` is true), removed; then
// INFO "data store cleanup at launch" and ProfilesRemoved to the core.
void purge_at_launch(const desktop::App& app, actor::Inbox inbox, std::vector<ProfileId> queued,
                     std::vector<ProfileId> profiles, bool strays);

}  // namespace vardeko_lib::effect_runner
