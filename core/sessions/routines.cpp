// The routines that change a session from outside a command: sleep, drop,
// recreate and a plain phase change.
#include <algorithm>

#include "core/sessions/sessions.h"
#include "core/sessions/webview.h"

namespace vardeko_core::sessions {

namespace effect = app::effect;

// Removes every queued entry for the id; s.detached is left as it is.
void detach(State& s, const AccountId& id) { std::erase(s.queue, id); }

// Does nothing unless awake. Otherwise it destroys the view, marks the session Sleeping and
// removes its beat record so the health check cannot reload it.
void sleep(State& s, const AccountId& id, Step& step) {
  if (!s.awake(id)) return;
  step.effects.push_back(effect::DestroyWebview{id});
  s.phases[id] = Phase::Sleeping;
  s.beats.erase(id);
  step.view_changed = true;
}

// Clears the phase, detached mark, beat, last-seen time and queue entries. A view is destroyed
// only when the phase was not Sleeping, and losing the active session is marked for persisting.
void drop_session(State& s, const AccountId& id, Step& step) {
  if (auto it = s.phases.find(id); it != s.phases.end()) {
    const Phase old = it->second;
    s.phases.erase(it);
    step.view_changed = true;
    if (old != Phase::Sleeping) step.effects.push_back(effect::DestroyWebview{id});
  }
  s.detached.erase(id);
  s.beats.erase(id);
  s.last_seen.erase(id);
  detach(s, id);
  if (s.active == id) {
    s.active.reset();
    step.persist = step.view_changed = true;
  }
}

// The spec is built before anything is emitted, so a missing account or failed spec returns an
// error with no effects. Otherwise the old view is destroyed before the new one is created.
StepOr recreate(State& s, const AccountId& id, const accounts::State& accounts,
                const recipes::Catalog& catalog) {
  const bool detached = s.detached.contains(id);
  const bool visible = detached || (s.active == id && !s.locked && !s.covered);
  const accounts::Account* account = accounts.find(id);
  if (!account) return std::unexpected(AppError(kernel::ErrorCode::AccountNotFound));
  auto made = spec(*account, s, catalog, visible, detached);
  if (!made) return std::unexpected(made.error());
  Step step;
  step.effects.push_back(effect::DestroyWebview{id});
  create_webview(s, id, std::move(*made), step);
  step.view_changed = true;
  return step;
}

Step set_phase(State& s, const AccountId& id, Phase phase) {
  Step step;
  auto it = s.phases.find(id);
  // Does nothing for unknown ids, unchanged phases and Sleeping sessions, so a late report cannot
  // change a sleeping session's phase.
  if (it == s.phases.end() || it->second == phase || it->second == Phase::Sleeping) return step;
  it->second = phase;
  step.view_changed = true;
  return step;
}

}  // namespace vardeko_core::sessions
