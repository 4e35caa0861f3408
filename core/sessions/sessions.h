#pragma once
// The sessions module: which account's web view exists, where, and whether it shows.
#include <cstdint>
#include <expected>
#include <optional>

#include "core/accounts/types.h"
#include "core/app/ctx.h"
#include "core/app/event.h"
#include "core/app/step.h"
#include "core/sessions/types.h"

namespace vardeko_core::sessions {

std::expected<app::Step<Evt>, kernel::AppError> handle(State& state, const Cmd& cmd,
                                                       const accounts::State& accounts,
                                                       const app::Ctx& ctx);

// Reactions to accounts, bridge and security events.
app::Step<Evt> on_event(State& state, const app::Event& event, const accounts::State& accounts,
                        const app::Ctx& ctx);

// Start-up: the last active account comes back and the others open in the background.
app::Step<Evt> boot(State& state, const std::optional<AccountId>& last_active,
                    const accounts::State& accounts, std::optional<std::uint32_t> max_awake,
                    const app::Ctx& ctx);

namespace policy {
// Heartbeat health, idle sleep and the awake limit, once a minute.
app::Step<Evt> tick(State& state, const accounts::State& accounts,
                    std::optional<std::uint32_t> max_awake, const app::Ctx& ctx);
}  // namespace policy

}  // namespace vardeko_core::sessions
