/*
 * Builds the start-up context in one pass: the compiled-in configuration, the window icon and a
 * shared permission authority made from the built-in capabilities; the first step that fails
 * returns its message.
 */
#include "app/host/context/app_context.h"

#include "app/host/context/security_policy.h"

namespace vardeko_lib::run {

std::expected<AppContext, std::string> inner() {
  auto config = config::make_config();
  if (!config) return std::unexpected(config.error());
  auto authority = permissions::Authority::create(security_policy::builtin_capabilities());
  if (!authority) return std::unexpected(authority.error());
  // Built before the return because the .config initializer below moves *config out.
  PackageInfo package{config->product_name, config->version, config->executable_name};
  return AppContext{
      .config = std::move(*config),
      .window_icon = config::default_window_icon(),
      .package = std::move(package),
      .permissions = std::make_shared<permissions::Authority>(std::move(*authority)),
  };
}

}  // namespace vardeko_lib::run
