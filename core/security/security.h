#pragma once
// The application lock.
#include "core/app/step.h"
#include "core/security/types.h"

namespace vardeko_core::security {

app::Step<Evt> handle(State& state, const Cmd& cmd);

// Locks when the lock is enabled and not yet locked.
app::Step<Evt> lock(State& state);

}  // namespace vardeko_core::security
