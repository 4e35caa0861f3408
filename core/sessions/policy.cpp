// The clock-driven side of the sessions: heartbeat health, idle sleep and the
// limit of awake sessions.
#include <algorithm>

#include "core/sessions/sessions.h"

namespace vardeko_core::sessions::policy {

namespace effect = app::effect;

namespace {

// Time from `from` to `now`; 0 when the clock went backwards.
std::uint64_t since(std::uint64_t now, std::uint64_t from) { return now > from ? now - from : 0; }

// Phases in which the session's web view exists and can be judged by its page.
bool has_page(Phase phase) {
  switch (phase) {
    case Phase::Loading:
    case Phase::Ready:
    case Phase::Unhealthy:
    case Phase::Crashed:
      return true;
    case Phase::Creating:
    case Phase::Failed:
    case Phase::Sleeping:
      return false;
  }
  // Reached only if the phase holds a value outside the listed enumerators; such a phase is
  // treated as having no page.
  return false;
}

// Applies the silence thresholds to one answered record. At kReloadAfterMs or more, the record
// restarts unanswered at now and a reload is queued, moving the phase to Loading unless it is
// already Loading or Sleeping. Between kUnhealthyAfterMs and that, only a Ready session turns
// Unhealthy, so Loading, Unhealthy and Crashed pages wait for the reload threshold.
void judge(State& s, const AccountId& id, const Beat& beat, std::uint64_t now, Step& step) {
  const std::uint64_t silence = since(now, beat.at);
  if (silence >= kReloadAfterMs) {
    // Marking the record unanswered makes check_health skip it until the page beats again, so a
    // page that stays silent is reloaded once, not on every tick.
    s.beats[id] = Beat{now, false};
    auto it = s.phases.find(id);
    if (it != s.phases.end() && it->second != Phase::Loading && it->second != Phase::Sleeping) {
      it->second = Phase::Loading;
      step.view_changed = true;
    }
    step.effects.push_back(effect::ReloadWebview{id});
  } else if (silence >= kUnhealthyAfterMs && s.phase_of(id) == Phase::Ready) {
    s.phases[id] = Phase::Unhealthy;
    step.view_changed = true;
  }
}

}  // namespace

// A session may sleep only when its account's rule is not HibernateNever, its phase exists and is
// neither Sleeping nor Creating, and it is neither the active session nor in s.detached. Both
// hibernate_idle and enforce_limit filter through this.
bool sleepable(const State& s, const accounts::Account& account) {
  if (std::holds_alternative<accounts::HibernateNever>(account.hibernate)) return false;
  auto phase = s.phase_of(account.id);
  if (!phase || *phase == Phase::Sleeping || *phase == Phase::Creating) return false;
  return s.active != account.id && !s.detached.contains(account.id);
}

// Lists copies of the records in s.beats order whose page has answered at least once and whose
// phase has a page. Records of ids without a phase, or in Creating, Failed or Sleeping, are left
// out.
std::vector<std::pair<AccountId, Beat>> check_health(const State& s) {
  std::vector<std::pair<AccountId, Beat>> out;
  for (const auto& [id, beat] : s.beats) {
    if (!beat.seen) continue;
    auto phase = s.phase_of(id);
    if (phase && has_page(*phase)) out.emplace_back(id, beat);
  }
  return out;
}

std::vector<AccountId> hibernate_idle(const State& s, const accounts::State& accounts,
                                      std::uint64_t now) {
  std::vector<AccountId> out;
  for (const auto& account : accounts.accounts) {
    const auto* rule = std::get_if<accounts::HibernateAfterIdle>(&account.hibernate);
    if (!rule || !sleepable(s, account)) continue;
    auto seen = s.last_seen.find(account.id);
    // An account never seen counts as seen now, so its idle time is 0 and only a 0-minute rule
    // sleeps it.
    const std::uint64_t last = seen == s.last_seen.end() ? now : seen->second;
    // Widening minutes to 64 bits before multiplying keeps a rule as large as 4294967295 minutes
    // from overflowing.
    if (since(now, last) >= std::uint64_t{rule->minutes} * kMinuteMs) out.push_back(account.id);
  }
  return out;
}

// Pairs each sleepable account with its last-seen time, 0 when never seen, so that sorting puts
// never-seen and least recently seen first, with ties broken by id. The list is returned unsorted;
// tick sorts it.
std::vector<std::pair<std::uint64_t, AccountId>> enforce_limit(const State& s,
                                                              const accounts::State& accounts) {
  std::vector<std::pair<std::uint64_t, AccountId>> out;
  for (const auto& account : accounts.accounts) {
    if (!sleepable(s, account)) continue;
    auto seen = s.last_seen.find(account.id);
    out.emplace_back(seen == s.last_seen.end() ? 0 : seen->second, account.id);
  }
  return out;
}

Step tick(State& s, const accounts::State& accounts, std::optional<std::uint32_t> max_awake,
          const app::Ctx& ctx) {
  const std::uint64_t now = ctx.now;
  Step step;

  // After a long gap (the computer slept) no page had a chance to answer:
  // every page's silence starts again from now.
  if (s.last_tick != 0 && since(now, s.last_tick) > kTickGapMs)
    for (auto& [id, beat] : s.beats) beat.at = now;
  // Stored after the gap check, so the next tick measures its gap from this one; a last_tick of 0
  // means no tick yet and skips the reset.
  s.last_tick = now;

  // check_health returns copies, so judge can write to s.beats while this loop runs.
  for (const auto& [id, beat] : check_health(s)) judge(s, id, beat, now, step);

  // Idle sleeps run before the limit count, so sessions they put to sleep no longer count as
  // awake.
  for (const auto& id : hibernate_idle(s, accounts, now)) sleep(s, id, step);

  if (max_awake) {
    // Counts every phase that is not Sleeping, including Creating, Failed and protected sessions.
    // The excess can therefore exceed the candidates, and the loop stops at whichever runs out
    // first.
    const auto awake = static_cast<std::uint64_t>(std::ranges::count_if(
        s.phases, [](const auto& entry) { return entry.second != Phase::Sleeping; }));
    if (awake > *max_awake) {
      auto candidates = enforce_limit(s, accounts);
      // Pairs sort by time, then id: with b at 500, c at 300 and g never seen, the order is g, c,
      // b.
      std::ranges::sort(candidates);
      const std::uint64_t excess = awake - *max_awake;
      for (std::size_t i = 0; i < candidates.size() && i < excess; ++i)
        sleep(s, candidates[i].second, step);
    }
  }
  return step;
}

}  // namespace vardeko_core::sessions::policy
