#pragma once
// Whether a page notification becomes a system notification, and what it shows.
#include <expected>

#include "core/accounts/types.h"
#include "core/app/ctx.h"
#include "core/app/event.h"
#include "core/app/step.h"
#include "core/notifications/types.h"

namespace vardeko_core::notifications {

std::expected<app::Step<Evt>, kernel::AppError> handle(State& state, const Cmd& cmd,
                                                       const accounts::State& accounts,
                                                       const app::Ctx& ctx);

app::Step<Evt> on_event(State& state, const app::Event& event, const accounts::State& accounts,
                        bool locked, const app::Ctx& ctx);

}  // namespace vardeko_core::notifications
