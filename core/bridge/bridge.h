#pragma once
// Rate limiting and clipping of page messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app/step.h"
#include "core/bridge/types.h"

namespace vardeko_core::bridge {

app::Step<Evt> handle(State& state, const Cmd& cmd, std::uint64_t now);

// At most `limit` characters; a longer text ends in "…".
std::string clip(std::string_view text, std::size_t limit);

}  // namespace vardeko_core::bridge
