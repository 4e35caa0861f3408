#pragma once
// The main window "main" and the front-end web view "shell" inside it.
//
// The window holds, under the menu bar, a GtkOverlay: the shell web view
// fills it, and the account layer puts the accounts' web views above it at the
// viewport rectangle, so a click outside them reaches the front end.
// Closing the window only hides it. The shell view shows the embedded front
// end from the application's own scheme and never leaves that origin.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "app/host/assets/asset_provider.h"
#include "app/host/context/window_icon.h"
#include "app/host/desktop/shell.h"
#include "app/host/ipc/events.h"
#include "app/host/shell/ipc_router.h"
#include "app/host/shell/main_queue.h"
#include "app/host/shell/ui_action.h"
#include "app/host/webview/account_layer.h"

namespace vardeko_lib::shell {

inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kShellLabel = "shell";
inline constexpr int kWidth = 1280, kHeight = 820, kMinWidth = 900, kMinHeight = 600;

struct WindowSetup {
  GtkApplication* app = nullptr;
  MainQueue* main = nullptr;
  const assets::AssetProvider* assets = nullptr;
  IpcRouter* router = nullptr;
  ipc::EventSubscriptions* events = nullptr;
  std::span<const std::uint8_t, config::kWindowIconBytes> icon;
  // Names the desktop entry that the launcher badge is for.
  std::string app_id;
  bool visible = true;
};

class MainWindow final : public desktop::Windows {
 public:
  // Builds the window, its menu bar and the shell web view, which starts
  // loading the front end. Main thread.
  static std::expected<std::unique_ptr<MainWindow>, std::string> create(const WindowSetup& setup);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // desktop::Windows
  std::expected<void, std::string> emit(std::string_view label, std::string_view event,
                                        std::string payload) override;
  void reveal() override;
  void focus_shell() override;
  void set_badge(std::uint32_t count) override;

  // Hides the window when it is shown and has focus; reveals it otherwise.
  void toggle();
  // Reveals, focuses the front end and hands it the action.
  void send_action(UiAction action);

  GtkWindow* window() const { return window_; }
  WebKitWebView* shell_view() const { return view_; }
  // Where the accounts' web views go, above the front end.
  webview::AccountLayer* account_layer() const { return layer_.get(); }

 private:
  explicit MainWindow(const WindowSetup& setup) : setup_(setup) {}
  void deliver(const std::string& label, const std::string& event, const std::string& payload);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                                 GError* error, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);

  WindowSetup setup_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<webview::AccountLayer> layer_;
  GtkAccelGroup* accel_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GDBusConnection* session_bus_ = nullptr;
  bool loaded_once_ = false;
  // Alive as long as this object: callbacks that may outlive it check it.
  std::shared_ptr<MainWindow*> self_ = std::make_shared<MainWindow*>(this);
};

}  // namespace vardeko_lib::shell
