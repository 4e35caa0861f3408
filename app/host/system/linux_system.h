#pragma once
// The system services of the running application on Linux, built once at
// start-up: libnotify for notifications, the desktop's secret store for proxy
// passwords, the PAM password window, libcurl for the address probe, libzip
// for the log export, an XDG autostart entry for launch at login and
// keybinder (X11) or the desktop portal (Wayland) for the global shortcut,
// behind the one SystemServices that the effect runner calls.
#include <functional>
#include <string>

#include "app/host/system/autostart.h"
#include "app/host/system/global_shortcuts.h"
#include "app/host/system/http_probe.h"
#include "app/host/system/log_archive.h"
#include "app/host/system/notifier.h"
#include "app/host/system/platform_services.h"
#include "app/host/system/services.h"

namespace vardeko_lib::system {

struct LinuxSetup {
  desktop::Runtime* runtime = nullptr;
  desktop::MainThread* main = nullptr;
  desktop::Windows* windows = nullptr;
  desktop::Paths* paths = nullptr;
  desktop::Opener* opener = nullptr;
  std::string product_name;  // the notifications' sender and the autostart entry's name
  std::string app_id;        // names the autostart entry
  // Main thread, as in Deps.
  std::function<void()> toggle_window;
  std::function<void(const AccountId& account, const std::string& tag)> notification_clicked;
};

// Everything it is given must outlive it; it must outlive the run time's
// blocking jobs (a probe or an export may still be running on them).
class LinuxSystem {
 public:
  explicit LinuxSystem(LinuxSetup setup);
  LinuxSystem(const LinuxSystem&) = delete;
  LinuxSystem& operator=(const LinuxSystem&) = delete;

  // The App's `system`; also listens for notification clicks.
  Services& services() { return services_; }
  // At exit, before the run time stops: running proxy probes end now rather
  // than at their timeout, and keychain answers that come later start no
  // work on the run time.
  void stop_requests() {
    http_.stop();
    services_.stop();
  }

 private:
  LibnotifyNotifier notifier_;
  KeychainSecrets secrets_;
  PasswordAuthenticator authenticator_;
  CurlHttpProbe http_;
  ZipArchiver archiver_;
  XdgAutostart autostart_;
  DesktopShortcuts shortcuts_;
  Services services_;
};

}  // namespace vardeko_lib::system
