#pragma once
// The application's state: everything that lives from start-up to the end of
// the process. `run` builds it around the GtkApplication, setup fills it on the
// main thread, and the run events, the IPC transport and the click handler
// read it there. Main thread unless a member says otherwise.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/host/actor/actor.h"
#include "app/host/assets/asset_provider.h"
#include "app/host/context/app_context.h"
#include "app/host/desktop/app.h"
#include "app/host/desktop/thread_runtime.h"
#include "app/host/shell/desktop_services.h"
#include "app/host/shell/exit_watchdog.h"
#include "app/host/ipc/ipc.h"
#include "app/host/shell/ipc_router.h"
#include "app/host/shell/main_queue.h"
#include "app/host/shell/main_window.h"
#include "app/host/shell/menu_gtk.h"
#include "app/host/shell/tray_icon.h"
#include "app/host/system/linux_system.h"
#include "app/host/webview/gtk_view_shell.h"
#include "app/host/webview/service_webviews.h"

namespace vardeko_lib::shell {

// The launch argument of a start at login.
inline constexpr std::string_view kAutostartArgument = "--autostart";

// Whether one of the arguments is exactly "--autostart" (the program's own
// path, the first one, never is).
bool autostarted(const std::vector<std::string>& args);

class Application final : public menu::Target, public menu::ClickSink {
 public:
  Application(AppContext context, std::vector<std::string> args);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The handle of the host's logic over this application's desktop.
  desktop::App desktop();

  // Asks the application to end with this exit code; the exit passes through
  // the run-event handler once, which writes the state. Open modal dialogs are
  // then closed, and the process ends with this code at the stop deadline
  // even when a loop of its own still runs on the main thread. Main thread.
  void request_exit(int code);

  // After the main loop: stops the actor, the system services' answers (the
  // keychain's and the notification server's threads hand nothing over from
  // then on) and the run time, then takes the services, the tray and the
  // window down, in that order, so no task or answer outlives what it uses.
  // Running work and an answer being handed over are waited for until
  // `deadline` only; false when some still runs then: nothing is taken down,
  // and the caller ends the process at once (the pending state was written
  // by the actor's shutdown).
  bool shut_down(std::chrono::steady_clock::time_point deadline);

  // The end of the stop path: 3 s after the exit was asked for (now, when it
  // was not).
  std::chrono::steady_clock::time_point stop_deadline() const;

  // menu::Target
  void send_action(UiAction action) override;
  void reveal() override;
  void quit() override { request_exit(0); }
  void post(vardeko_core::app::MenuCmd cmd) override;
  // menu::ClickSink
  void clicked(std::string_view id) override;
  void standard(menu::Standard which) override;

  // First, so that it is the last to go: it bounds the whole stop path,
  // taking everything else down included.
  ExitWatchdog watchdog;
  AppContext context;
  const std::vector<std::string> args;
  GtkApplication* gtk = nullptr;

  MainQueue main;
  // Reset before the windows at the end, so no task outlives what it uses.
  std::unique_ptr<desktop::ThreadRuntime> runtime = std::make_unique<desktop::ThreadRuntime>();
  assets::AssetProvider assets{assets::embedded_bundle()};
  ipc::Ipc ipc;
  IpcRouter router;

  XdgPaths paths;
  GioOpener opener;
  PlatformSystemInfo info;
  std::unique_ptr<ProfileDataStores> stores;
  // The accounts' web views; setup makes them once the main window exists.
  std::unique_ptr<webview::GtkViewShell> view_shell;
  std::unique_ptr<webview::ServiceWebviews> webviews;
  // The desktop's notifications, keychain, shortcut, autostart and the like;
  // setup makes them once the main window exists, before the actor that uses
  // them.
  std::unique_ptr<system::LinuxSystem> system;

  std::unique_ptr<MainWindow> window;
  std::unique_ptr<tray::TrayIcon> tray;  // none when the tray could not be made
  // The one Actor, registered as setup's last step; none before that.
  std::optional<actor::Actor> actor;

  bool set_up = false;
  bool exiting = false;
  int exit_code = 0;
  std::optional<std::chrono::steady_clock::time_point> exit_asked_at;

 private:
  struct NoTray final : desktop::Tray {
    void update(const vardeko_core::app::TrayView&) override {}
  };
  NoTray no_tray_;
};

}  // namespace vardeko_lib::shell
