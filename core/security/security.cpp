#include "core/security/security.h"

#include "core/kernel/overloaded.h"

namespace vardeko_core::security {

using app::Step;

using kernel::overloaded;

Step<Evt> lock(State& state) {
  Step<Evt> step;
  if (!state.settings.enabled || state.locked) return step;
  state.locked = true;
  step.events.push_back(evt::Locked{});
  step.view_changed = true;
  return step;
}

Step<Evt> handle(State& state, const Cmd& cmd) {
  return std::visit(
      overloaded{
          [&](const cmd::SetSettings& c) {
            Step<Evt> step;
            if (c.settings == state.settings) return step;
            state.settings = c.settings;
            step.persist = true;
            step.view_changed = true;
            // Turning the lock off unlocks without asking for authentication.
            if (!state.settings.enabled && state.locked) {
              state.locked = false;
              step.events.push_back(evt::Unlocked{});
            }
            return step;
          },
          [&](const cmd::Lock&) { return lock(state); },
          [&](const cmd::ScreenLocked&) {
            return state.settings.on_screen_lock ? lock(state) : Step<Evt>{};
          },
          [&](const cmd::Unlock&) {
            Step<Evt> step;
            // One request at a time; nothing to do when not locked.
            if (!state.locked || state.authenticating) return step;
            state.authenticating = true;
            step.effects.push_back(app::effect::Authenticate{});
            step.view_changed = true;
            return step;
          },
          [&](const cmd::Authenticated& c) {
            Step<Evt> step;
            state.authenticating = false;
            step.view_changed = true;
            if (c.success && state.locked) {
              state.locked = false;
              step.events.push_back(evt::Unlocked{});
            }
            return step;
          },
      },
      cmd);
}

}  // namespace vardeko_core::security
