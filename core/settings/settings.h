/*
 * Declares the settings command handler and the host effects that re-apply the saved settings at
 * start-up.
 */
#pragma once
// Application-wide settings.
#include <expected>
#include <vector>

#include "core/app/step.h"
#include "core/settings/types.h"

namespace vardeko_core::settings {

std::expected<app::Step<Evt>, kernel::AppError> handle(State& state, const Cmd& cmd);

// SetAutostart, then SetGlobalShortcut.
std::vector<app::Effect> boot_effects(const State& state);

}  // namespace vardeko_core::settings
