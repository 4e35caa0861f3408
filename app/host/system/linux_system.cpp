/*
 * Builds the Linux system services. The constructor passes the caller's setup and the addresses of
 * its own service members to one Services. The LinuxSystem must therefore stay in place for as
 * long as Services uses them.
 */
#include "app/host/system/linux_system.h"

namespace vardeko_lib::system {

namespace {

// The session bus for the desktop portal; null without one. The shortcuts
// take their own reference.
GDBusConnection* session_bus() {
  // The static local is initialised on first call and kept for the process; without a session bus
  // it stays null for every later call.
  static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return bus;
}

}  // namespace

// Members initialise in declaration order, so every service object exists before services_ takes
// its address. toggle_window and notification_clicked are moved out of setup.
LinuxSystem::LinuxSystem(LinuxSetup setup)
    : notifier_(setup.product_name),
      autostart_(setup.product_name, setup.app_id),
      shortcuts_(session_bus()),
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
