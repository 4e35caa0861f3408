#pragma once
// The service web views on GTK and WebKitGTK: each in its profile's web context
// (data store and proxy), with the IPC bootstrap, the account's main-frame
// script and the page script (put into its frames by the web process
// extension), and handlers that report title, loads and crashes to the core,
// send new windows to a popup or the system's handler and save downloads in the
// Downloads folder. A view's popups close with it. A page's print request
// opens the print dialog only as the print gate allows; a reload ends a
// process only when the reload guard finds it hung, and the accounts' web
// processes are held to their memory limit. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/host/webview/account_layer.h"
#include "app/host/webview/page_extension.h"
#include "app/host/webview/page_keys.h"
#include "app/host/webview/popups.h"
#include "app/host/webview/view_shell.h"
#include "app/host/webview/window_curtain.h"
#include "platform/web_process_memory.h"

namespace vardeko_lib::webview {

struct GtkShellHooks {
  // Where the accounts' web views go in the main window; null when the main
  // window is missing.
  std::function<AccountLayer*()> account_layer;
  // Takes the calls that the web view's frames send through the web process
  // extension, under the label they are judged by. A failure fails the
  // creation.
  std::function<Outcome(WebKitWebView* view, const std::string& label)> attach_ipc;
  // The IPC object of a service page's frames: a function of the frame's send
  // function, run first in every frame.
  std::string frame_bootstrap;
  // Where the web process extension is loaded from.
  std::filesystem::path extension_folder = webview::extension_folder();
  // The permission table's run-time grants.
  std::function<Outcome(permissions::Capability)> add_capability;
  // The keychain read of a proxy password.
  std::function<std::expected<std::optional<std::string>, std::string>(const std::string& key)>
      read_secret;
  // The menu's shortcuts for a detached window or a popup, whose keys of the
  // window's own page call the functions given (a new reference); none: such
  // windows have none.
  std::function<GtkAccelGroup*(PageKeys page)> window_shortcuts;
  // The shortcuts that still work while a page's print dialog is open: it is
  // modal, so no other window takes keys then (a new reference). None: the
  // dialog has only its own.
  std::function<GtkAccelGroup*()> dialog_shortcuts;
  // The system's default handler, for links that leave the application.
  OpenOutside open_outside;
  // The user's Downloads folder, or why there is none.
  std::function<std::expected<std::filesystem::path, std::string>()> downloads_folder;
  // The application's data folder, which holds the profiles' stores.
  std::filesystem::path data_folder;
};

class GtkViewShell final : public ViewShell {
 public:
  explicit GtkViewShell(GtkShellHooks hooks);
  ~GtkViewShell() override;
  GtkViewShell(const GtkViewShell&) = delete;
  GtkViewShell& operator=(const GtkViewShell&) = delete;

  Outcome add_capability(permissions::Capability capability) override;
  std::expected<std::optional<std::string>, std::string> proxy_password(
      const vardeko_core::kernel::AccountId& account) override;
  Outcome build(const ViewRequest& request) override;
  Outcome place_detached(const std::string& label, const std::string& window_label,
                         const std::string& title) override;
  Outcome place_in_main(const std::string& label, const Placement& placement) override;
  void discard(const std::string& label) override;
  bool exists(const std::string& label) override;
  Outcome show_and_focus(const std::string& label) override;
  Outcome hide(const std::string& label) override;
  Outcome reload(const std::string& label) override;
  Outcome set_zoom(const std::string& label, double factor) override;
  Outcome focus_window(const std::string& label) override;
  Outcome evaluate(const std::string& label, const std::string& script) override;
  Outcome user_gesture(const std::string& label) override;
  Outcome close(const std::string& label) override;
  std::vector<std::string> labels_in_main() override;
  Outcome move(const std::string& label, const Placement& placement) override;
  void set_locked(bool locked) override;

  // The web view of a label, for tests and the IPC layer; null when none.
  WebKitWebView* view(const std::string& label) const;

  struct View;
  // For the signal handlers.
  const GtkShellHooks* hooks() const { return hooks_.get(); }
  // Drops a view whose widget is gone.
  void forget(const std::string& label);
  // Shows a page's window with everything in it; while locked, at the unlock.
  void show_window(GtkWindow* window) { curtain_.show_all(window); }

 private:
  View* find(const std::string& label) const;

  std::shared_ptr<GtkShellHooks> hooks_;
  std::unordered_map<std::string, std::unique_ptr<View>> views_;
  // Where a detached account's window was when the host took it down (a new
  // view in place of one whose page never opened), by account: the account's
  // next window comes up there, as large as it was, not over the main window.
  struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::unordered_map<std::string, WindowPlace> detached_places_;
  // Keeps the pages' own windows off the screen while the application is locked.
  WindowCurtain curtain_;
  // Alive as long as this object: signal handlers check it before using it.
  std::shared_ptr<GtkViewShell*> self_;
  // Ends an account's web process within a second of passing its memory limit.
  vardeko_platform::WebProcessMemoryWatch memory_watch_;
};

}  // namespace vardeko_lib::webview
