/*
 * Gives a module's display name by indexing an array with the enum's value, so the array must
 * follow Module's order.
 */
#include "core/app/event.h"

namespace vardeko_core::app {

std::string_view module_name(Module module) {
  constexpr std::string_view names[] = {"Accounts",      "Sessions", "Unread",   "Bridge",
                                        "Notifications", "Settings", "Security", "Network"};
  return names[static_cast<std::size_t>(module)];
}

}  // namespace vardeko_core::app
