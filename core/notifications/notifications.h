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

namespace vardeko_core::notifications {

// Minutes after local midnight (0 to 1439) at `now`, for any UTC offset.
std::uint16_t local_minute(std::uint64_t now, std::int32_t utc_offset_min);

// From start up to but not including end; over midnight when start > end.
bool in_quiet_hours(const QuietHours& quiet, std::uint16_t minute);

}  // namespace vardeko_core::notifications
