/*
 * Wraps each module's own event type into one Event variant and names the modules with a small
 * enum, listed in the same order as the Event alternatives. module_name reads names by the enum's
 * numeric value.
 */
#pragma once
// A domain event of one module, and the tag naming a module.
#include <cstdint>
#include <string_view>
#include <variant>

#include "core/accounts/types.h"
#include "core/bridge/types.h"
#include "core/network/types.h"
#include "core/notifications/types.h"
#include "core/security/types.h"
#include "core/sessions/types.h"
#include "core/settings/types.h"
#include "core/unread/types.h"

namespace vardeko_core::app {

using Event = std::variant<accounts::Evt, sessions::Evt, unread::Evt, bridge::Evt,
                           notifications::Evt, settings::Evt, security::Evt, network::Evt>;

enum class Module : std::uint8_t {
  Accounts,
  Sessions,
  Unread,
  Bridge,
  Notifications,
  Settings,
  Security,
  Network,
};

std::string_view module_name(Module module);

}  // namespace vardeko_core::app
