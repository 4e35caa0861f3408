#pragma once
// The accounts module's handler and start-up effects.
#include <expected>
#include <functional>
#include <vector>

#include "core/accounts/types.h"
#include "core/app/ctx.h"
#include "core/app/step.h"

namespace vardeko_core::accounts {

std::expected<app::Step<Evt>, kernel::AppError> handle(State& state, const Cmd& cmd,
                                                       const app::Ctx& ctx);

// One PurgeDataStores: the purge queue and the profile of every account.
std::vector<app::Effect> boot_effects(const State& state);

// Stable reordering: accounts named in `ids` take that order (an id's first
// position counts), the others follow in their previous relative order.
void reorder(std::vector<Account>& accounts, const std::vector<AccountId>& ids);

// Removes every selected account, queues its profile for removal and reports it
// (a delete StoreSecret first when its proxy has a stored password).
app::Step<Evt> purge_where(State& state, const std::function<bool(const Account&)>& selected);

// How long an account stays in the trash: 30 days.
inline constexpr std::uint64_t kTrashRetentionMs = 2'592'000'000;

}  // namespace vardeko_core::accounts
