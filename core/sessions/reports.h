#pragma once
// The host's reports on a web view's life: created, failed, loading, loaded, ended.
#include "core/sessions/sessions.h"

namespace vardeko_core::sessions {

Step created(State& state, const AccountId& id, const accounts::State& accounts,
             const app::Ctx& ctx);
Step failed(State& state, const AccountId& id, AppError error, const accounts::State& accounts,
            const app::Ctx& ctx);
Step load_started(State& state, const AccountId& id, std::uint64_t now);
Step load_finished(State& state, const AccountId& id);
Step terminated(State& state, const AccountId& id);
Step load_failed(State& state, const AccountId& id, bool page_kept);

}  // namespace vardeko_core::sessions
