/*
 * Declares the proxy-test handler, which changes only the probe map and reads accounts to find the
 * proxy to test.
 */
#pragma once
// Proxy tests.
#include <expected>

#include "core/accounts/types.h"
#include "core/app/step.h"
#include "core/network/types.h"

namespace vardeko_core::network {

std::expected<app::Step<Evt>, kernel::AppError> handle(Probes& probes, const Cmd& cmd,
                                                       const accounts::State& accounts);

}  // namespace vardeko_core::network
