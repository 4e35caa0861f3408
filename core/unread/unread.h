#pragma once
// Unread counts from page titles.
#include <cstdint>
#include <string_view>

#include "core/accounts/types.h"
#include "core/app/step.h"
#include "core/unread/types.h"

namespace vardeko_core::unread {

std::uint32_t count_from_title(std::string_view title);

app::Step<Evt> handle(State& state, const Cmd& cmd, const accounts::State& accounts);

// Records a count and adds to the step what the change calls for.
void set(State& state, const AccountId& id, std::uint32_t count, app::Step<Evt>& step);

}  // namespace vardeko_core::unread
