#include "app/host/system/linux_system.h"

namespace vardeko_lib::system {

LinuxSystem::LinuxSystem(LinuxSetup setup)
    : notifier_(setup.product_name),
      autostart_(setup.product_name, setup.app_id),
      services_(Deps{
          .runtime = setup.runtime,
          .main = setup.main,
          .windows = setup.windows,
          .notifier = &notifier_,
          .secrets = &secrets_,
          .authenticator = &authenticator_,
          .http = &http_,
          .archiver = &archiver_,
          .paths = setup.paths,
          .opener = setup.opener,
          .autostart = &autostart_,
          .shortcuts = &shortcuts_,
          .toggle_window = std::move(setup.toggle_window),
          .notification_clicked = std::move(setup.notification_clicked),
      }) {}

}  // namespace vardeko_lib::system
