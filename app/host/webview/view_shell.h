#pragma once
// What the service web views need from the desktop: building one web view with
// its data store, scripts and handlers, placing it, and acting on it by label.
// The real one is on GTK and WebKitGTK; tests use a recording fake. Main thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/host/context/permissions.h"
#include "core/accounts/types.h"
#include "core/app/command.h"
#include "core/kernel/id.h"
#include "core/recipes/recipe.h"
#include "platform/proxy.h"

namespace vardeko_lib::webview {

using Outcome = std::expected<void, std::string>;
// Posts a command to the actor; never blocks.
using PostCommand = std::function<void(vardeko_core::app::Command)>;

// A web view's place in the main window, in whole logical pixels.
struct Placement {
  int x = 0, y = 0, width = 1, height = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// Everything needed to build one service web view, in the order it is built.
struct ViewRequest {
  vardeko_core::kernel::AccountId account;
  std::string label;
  std::string url;  // the parsed start address
  vardeko_core::kernel::ProfileId profile;
  std::optional<vardeko_platform::ProxySpec> proxy;  // password included
  std::optional<std::string> main_frame_script;      // the custom CSS and JS
  vardeko_core::accounts::MediaPolicy media = vardeko_core::accounts::MediaPolicy::Ask;
  // For new-window requests: the popup rule takes both.
  vardeko_core::recipes::Recipe recipe;
  std::string start_url;
  // Title, load, crash and detached-window reports go through it.
  PostCommand post;
  // A view that starts hidden is never put on screen while it is placed: a
  // page that has been on screen once keeps its drawing resources (about
  // 9 MiB a process) for as long as it lives.
  bool visible = true;
};

class ViewShell {
 public:
  virtual ~ViewShell() = default;

  // A run-time grant of the permission table; fails for an identifier already
  // granted in this run.
  virtual Outcome add_capability(permissions::Capability capability) = 0;
  // The account's proxy password from the keychain; none when not stored.
  virtual std::expected<std::optional<std::string>, std::string> proxy_password(
      const vardeko_core::kernel::AccountId& account) = 0;

  // Builds the web view on the profile's data store and proxy, with the user
  // agent, the permission handler, the scripts and the handlers; not placed
  // yet. On failure nothing of it is left.
  virtual Outcome build(const ViewRequest& request) = 0;
  // Into a window of its own (1000 x 760, at least 480 x 400), whose close
  // posts Attach for the account.
  virtual Outcome place_detached(const std::string& label, const std::string& window_label,
                                 const std::string& title) = 0;
  // Into the main window's layer above the front end.
  virtual Outcome place_in_main(const std::string& label, const Placement& placement) = 0;
  // Takes a web view that was built but could not be finished down again.
  virtual void discard(const std::string& label) = 0;

  virtual bool exists(const std::string& label) = 0;
  virtual Outcome show_and_focus(const std::string& label) = 0;
  virtual Outcome hide(const std::string& label) = 0;
  virtual Outcome reload(const std::string& label) = 0;
  virtual Outcome set_zoom(const std::string& label, double factor) = 0;
  // Unminimizes, shows and focuses the window that holds the web view;
  // while locked, a window of its own stays off the screen.
  virtual Outcome focus_window(const std::string& label) = 0;
  virtual Outcome evaluate(const std::string& label, const std::string& script) = 0;
  // The user acted on the page from outside its view (a click on one of its
  // notifications): a gesture, which gives the page leave for one new window.
  virtual Outcome user_gesture(const std::string& label) = 0;
  // Closes a web view of the main window, or destroys the detached window
  // that holds it.
  virtual Outcome close(const std::string& label) = 0;

  // Labels of every web view of the main window.
  virtual std::vector<std::string> labels_in_main() = 0;
  virtual Outcome move(const std::string& label, const Placement& placement) = 0;

  // Locked: no window of the pages' own (detached windows, popups, and the
  // dialogs, lists and menus a page opened over any window, the main one
  // included) is on screen, nor comes on screen, until unlocked; they then
  // come back as they were, lists and menus closed. The main window's views
  // are the caller's to hide.
  virtual void set_locked(bool locked) = 0;
};

}  // namespace vardeko_lib::webview
