#include "core/sessions/reports.h"

namespace vardeko_core::sessions {

namespace effect = app::effect;

Step created(State& s, const AccountId& id, const accounts::State& accounts,
             const app::Ctx& ctx) {
  Step step;
  auto phase = s.phase_of(id);
  if (phase && *phase != Phase::Loading && *phase != Phase::Sleeping) {
    s.phases[id] = Phase::Loading;
    step.view_changed = true;
  }
  s.beats[id] = Beat{ctx.now, false};
  // Only the active account's main-window view stays as created.
  const bool shown_here = s.active == id && !s.locked && !s.covered;
  if (phase && !s.detached.contains(id) && !shown_here)
    step.effects.push_back(effect::HideWebview{id});
  open_next(s, accounts, ctx.catalog, ctx.now, step);
  return step;
}

Step failed(State& s, const AccountId& id, AppError error, const accounts::State& accounts,
            const app::Ctx& ctx) {
  Step step;
  auto phase = s.phase_of(id);
  if (phase && *phase != Phase::Failed && *phase != Phase::Sleeping) {
    s.phases[id] = Phase::Failed;
    step.view_changed = true;
  }
  // No web view, so nothing is left to send heartbeats: an old record would
  // have the health check reload a page that does not exist.
  s.beats.erase(id);
  step.notices.push_back(app::notice::Error{std::move(error)});
  open_next(s, accounts, ctx.catalog, ctx.now, step);
  return step;
}

Step load_started(State& s, const AccountId& id, std::uint64_t now) {
  if (!s.awake(id)) return {};
  s.beats[id] = Beat{now, false};
  return set_phase(s, id, Phase::Loading);
}

Step load_finished(State& s, const AccountId& id) { return set_phase(s, id, Phase::Ready); }

Step terminated(State& s, const AccountId& id) {
  auto phase = s.phase_of(id);
  if (!phase || *phase >= Phase::Crashed) return {};
  return set_phase(s, id, Phase::Crashed);
}

Step load_failed(State& s, const AccountId& id, bool page_kept) {
  if (!s.awake(id)) return {};
  if (page_kept) {
    // The page the reload was to replace is still there and works: it stays
    // as it was, and the person learns that the reload did not go through
    // and that the page shown is the one from before (the reason is in the
    // host's log).
    Step step = set_phase(s, id, Phase::Ready);
    step.notices.push_back(app::notice::ReloadFailed{id});
    return step;
  }
  // No page of the service is on screen: the account shows that its page did
  // not open, and offers to try again. Nothing is left to send heartbeats.
  Step step = set_phase(s, id, Phase::Failed);
  s.beats.erase(id);
  // The blank view would lie over the panel that says so; a window of its
  // own says it in its notice bar.
  if (!s.detached.contains(id)) step.effects.push_back(effect::HideWebview{id});
  return step;
}

}  // namespace vardeko_core::sessions
