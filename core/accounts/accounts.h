#pragma once
// The accounts module's handler and start-up effects.
#include <expected>
#include <vector>

#include "core/accounts/types.h"
#include "core/app/ctx.h"
#include "core/app/step.h"

namespace vardeko_core::accounts {

std::expected<app::Step<Evt>, kernel::AppError> handle(State& state, const Cmd& cmd,
                                                       const app::Ctx& ctx);

// One PurgeDataStores: the purge queue and the profile of every account.
std::vector<app::Effect> boot_effects(const State& state);

}  // namespace vardeko_core::accounts
