#pragma once
// The sessions module: which account's web view exists, where, and whether it shows.
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "core/accounts/types.h"
#include "core/app/ctx.h"
#include "core/app/effect.h"
#include "core/app/event.h"
#include "core/app/step.h"
#include "core/recipes/recipe.h"
#include "core/sessions/types.h"

namespace vardeko_core::sessions {

using Step = app::Step<Evt>;
using StepOr = std::expected<Step, AppError>;

StepOr handle(State& state, const Cmd& cmd, const accounts::State& accounts, const app::Ctx& ctx);

// Shows the account in the main window, creating its web view when it has none;
// an account that opens in the system browser opens there instead.
StepOr activate(State& state, const AccountId& id, const accounts::State& accounts,
                const recipes::Catalog& catalog, std::uint64_t now);

// What the host needs to create the account's web view, at the current viewport.
std::expected<app::WebviewSpec, AppError> spec(const accounts::Account& account,
                                               const State& state,
                                               const recipes::Catalog& catalog, bool visible,
                                               bool detached);

// Takes every occurrence of the id out of the background queue.
void detach(State& state, const AccountId& id);

// ---- Lifecycle routines ----------------------------------------------------

// Creates the web view of the next queued account that is still asleep, hidden.
void open_next(State& state, const accounts::State& accounts, const recipes::Catalog& catalog,
               std::uint64_t now, Step& step);
// Destroys an awake session's web view; the account stays known as sleeping.
void sleep(State& state, const AccountId& id, Step& step);
// Forgets everything about the account's session.
void drop_session(State& state, const AccountId& id, Step& step);
// A new web view with the account's current settings in place of the old one.
StepOr recreate(State& state, const AccountId& id, const accounts::State& accounts,
                const recipes::Catalog& catalog);
// Moves an awake session to `phase`; a sleeping or unknown one keeps its state.
Step set_phase(State& state, const AccountId& id, Phase phase);

// Reactions to accounts, bridge and security events.
Step on_event(State& state, const app::Event& event, const accounts::State& accounts,
              const app::Ctx& ctx);

// Start-up: the last active account comes back and the others open in the background.
Step boot(State& state, const std::optional<AccountId>& last_active,
          const accounts::State& accounts, std::optional<std::uint32_t> max_awake,
          const app::Ctx& ctx);

namespace policy {

inline constexpr std::uint64_t kTickGapMs = 180'000;
inline constexpr std::uint64_t kUnhealthyAfterMs = 180'000;
inline constexpr std::uint64_t kReloadAfterMs = 600'000;
inline constexpr std::uint64_t kMinuteMs = 60'000;

// Heartbeat health, idle sleep and the awake limit, once a minute.
Step tick(State& state, const accounts::State& accounts, std::optional<std::uint32_t> max_awake,
          const app::Ctx& ctx);

// The account's session may be put to sleep now.
bool sleepable(const State& state, const accounts::Account& account);
// The heartbeat records to judge, in id order: those a page has answered since
// the last reset, of sessions whose web view exists.
std::vector<std::pair<AccountId, Beat>> check_health(const State& state);
// Accounts not looked at for longer than their own idle time, in list order.
std::vector<AccountId> hibernate_idle(const State& state, const accounts::State& accounts,
                                      std::uint64_t now);
// (last seen, id) of every account that may sleep, in list order.
std::vector<std::pair<std::uint64_t, AccountId>> enforce_limit(const State& state,
                                                              const accounts::State& accounts);

}  // namespace policy

}  // namespace vardeko_core::sessions
