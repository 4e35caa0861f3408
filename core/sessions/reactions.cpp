// How the sessions follow the accounts, the page heartbeats and the app lock.
#include "core/kernel/overloaded.h"
#include "core/sessions/sessions.h"

namespace vardeko_core::sessions {

namespace effect = app::effect;
using kernel::overloaded;

namespace {

// Turns a failed activate or recreate into a step whose only output is an error notice.
Step error_notice(AppError error) {
  Step step;
  step.notices.push_back(app::notice::Error{std::move(error)});
  return step;
}

// With no active session, only the shell takes focus. With one, its view is hidden and the shell
// focused only on the first lock and only while nothing covers it, so a repeated lock emits
// nothing.
Step on_locked(State& s) {
  Step step;
  const bool was = s.locked;
  s.locked = true;
  if (!s.active) {
    step.effects.push_back(effect::FocusShell{});
  } else if (!s.covered && !was) {
    step.effects.push_back(effect::HideWebview{*s.active});
    step.effects.push_back(effect::FocusShell{});
  }
  return step;
}

// The active view is shown again only when this unlock ends a lock, nothing covers it and
// shows_page holds for it. With no active session, the shell takes focus only while covered.
Step on_unlocked(State& s) {
  Step step;
  const bool was = s.locked;
  s.locked = false;
  if (!s.active) {
    if (s.covered) step.effects.push_back(effect::FocusShell{});
  } else if (was && !s.covered && s.shows_page(*s.active)) {
    step.effects.push_back(effect::ShowWebview{*s.active});
  }
  return step;
}

Step on_heartbeat(State& s, const AccountId& id, std::uint64_t now) {
  // A failed session has no page; a beat for it is a stray from an old one.
  auto phase = s.phase_of(id);
  // Unknown ids and Sleeping sessions are ignored as well, so no record is made for a session that
  // has no view.
  if (!phase || *phase == Phase::Sleeping || *phase == Phase::Failed) return {};
  // Every other phase, including Creating and Loading, marks the record answered at now, which
  // makes it eligible for check_health.
  s.beats[id] = Beat{now, true};
  // A beat is what brings an Unhealthy session back to Ready; every other phase keeps its value.
  if (*phase == Phase::Unhealthy) return set_phase(s, id, Phase::Ready);
  return {};
}

// Exactly one branch applies. Opening externally drops the session. A change that needs a new view
// rebuilds it only while awake. Otherwise an awake view only gets the new zoom, and a session that
// is not awake gets no effect.
Step on_updated(State& s, const accounts::evt::Updated& u, const accounts::State& accounts,
                const app::Ctx& ctx) {
  Step step;
  const accounts::Account* account = accounts.find(u.id);
  if (!account) return step;
  if (account->open_external) {
    drop_session(s, u.id, step);
  } else if (u.recreate && s.awake(u.id)) {
    auto rebuilt = recreate(s, u.id, accounts, ctx.catalog);
    return rebuilt ? std::move(*rebuilt) : error_notice(std::move(rebuilt.error()));
  } else if (s.awake(u.id)) {
    step.effects.push_back(effect::SetWebviewZoom{u.id, account->zoom});
  }
  return step;
}

// Creation activates the new account at once. Trashing drops its session, while restoring adds
// none back. Purging drops it too, and its RemoveProfile follows any DestroyWebview in the effect
// list.
Step on_account(State& s, const accounts::Evt& event, const accounts::State& accounts,
                const app::Ctx& ctx) {
  return std::visit(
      overloaded{
          [&](const accounts::evt::Created& c) {
            auto activated = activate(s, c.id, accounts, ctx.catalog, ctx.now);
            return activated ? std::move(*activated) : error_notice(std::move(activated.error()));
          },
          [&](const accounts::evt::Updated& u) { return on_updated(s, u, accounts, ctx); },
          [&](const accounts::evt::Trashed& t) {
            Step step;
            drop_session(s, t.id, step);
            return step;
          },
          [](const accounts::evt::Restored&) { return Step{}; },
          [&](const accounts::evt::Purged& p) {
            Step step;
            drop_session(s, p.id, step);
            step.effects.push_back(effect::RemoveProfile{p.profile});
            return step;
          },
      },
      event);
}

}  // namespace

// Only account events, heartbeats and lock changes act on sessions; every other event kind yields
// an empty step.
Step on_event(State& s, const app::Event& event, const accounts::State& accounts,
              const app::Ctx& ctx) {
  return std::visit(
      overloaded{
          [&](const accounts::Evt& e) { return on_account(s, e, accounts, ctx); },
          [](const Evt&) { return Step{}; },
          [](const unread::Evt&) { return Step{}; },
          [&](const bridge::Evt& e) {
            return std::visit(overloaded{
                                  [&](const bridge::evt::Heartbeat& h) {
                                    return on_heartbeat(s, h.id, ctx.now);
                                  },
                                  [](const bridge::evt::Notify&) { return Step{}; },
                              },
                              e);
          },
          [](const notifications::Evt&) { return Step{}; },
          [](const settings::Evt&) { return Step{}; },
          [&](const security::Evt& e) {
            return std::visit(overloaded{
                                  [&](const security::evt::Locked&) { return on_locked(s); },
                                  [&](const security::evt::Unlocked&) { return on_unlocked(s); },
                              },
                              e);
          },
          [](const network::Evt&) { return Step{}; },
      },
      event);
}

}  // namespace vardeko_core::sessions
