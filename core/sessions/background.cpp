// Start-up and the opening of accounts in the background, one at a time.
#include <limits>

#include "core/sessions/sessions.h"
#include "core/sessions/webview.h"

namespace vardeko_core::sessions {

// Pops queued ids until one can open, then creates only that one, hidden and in the main window.
// Ids that are unknown, trashed, not Sleeping (those with no phase included) or whose spec fails
// are dropped from the queue for good, all in this same call.
void open_next(State& s, const accounts::State& accounts, const recipes::Catalog& catalog,
               std::uint64_t now, Step& step) {
  while (!s.queue.empty()) {
    const AccountId id = std::move(s.queue.front());
    s.queue.pop_front();
    const accounts::Account* account = accounts.find(id);
    if (!account || account->trashed() || s.phase_of(id) != Phase::Sleeping) continue;
    auto made = spec(*account, s, catalog, false, false);
    if (!made) continue;
    create_webview(s, id, std::move(*made), step);
    s.last_seen[id] = now;
    step.view_changed = true;
    return;
  }
}

Step boot(State& s, const std::optional<AccountId>& last_active,
          const accounts::State& accounts, std::optional<std::uint32_t> max_awake,
          const app::Ctx& ctx) {
  s.last_tick = ctx.now;
  // With no max_awake setting, every never-hibernating account is queued.
  const std::uint64_t limit = max_awake ? *max_awake : std::numeric_limits<std::uint64_t>::max();
  const accounts::Account* last = last_active ? accounts.find(*last_active) : nullptr;
  const bool valid = last && !last->trashed() && !last->open_external;

  // A valid last active account takes one of the awake places. Example: max_awake 3 with a valid
  // last account leaves room for two queued accounts, and the rest stay Sleeping.
  std::uint64_t count = valid ? 1 : 0;
  for (const auto& account : accounts.accounts) {
    if (account.trashed() || account.open_external || (valid && account.id == last->id)) continue;
    s.phases[account.id] = Phase::Sleeping;
    if (std::holds_alternative<accounts::HibernateNever>(account.hibernate) && count < limit) {
      s.queue.push_back(account.id);
      ++count;
    }
  }

  Step step;
  if (valid) {
    // A last account that cannot be shown is left without a session.
    if (auto activated = activate(s, last->id, accounts, ctx.catalog, ctx.now))
      step = std::move(*activated);
  }
  // When an account was activated, the background queue waits for it; only with none active does
  // the first queued account open now.
  if (!s.active) open_next(s, accounts, ctx.catalog, ctx.now, step);
  step.view_changed = true;
  return step;
}

}  // namespace vardeko_core::sessions
