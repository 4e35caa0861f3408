#include "app/host/webview/page_dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/host/logging/logger.h"
#include "app/host/webview/print_runs.h"

namespace vardeko_lib::webview {
namespace {

constexpr std::string_view kTarget = "vardeko_lib::webview_host";

// The engine's dialogs known here (WebKitGTK 2.50).
constexpr std::string_view kScriptDialog = "WebKitScriptDialogImpl";
constexpr std::string_view kLoginDialog = "WebKitAuthenticationDialog";

// The engine's dialogs in the view: the internal children it lists besides
// its own children, but for its helpers that are no dialog, the hidden text
// view that reads key bindings and a docked inspector. None before the engine
// made its first one.
std::vector<GtkWidget*> engine_dialogs(WebKitWebView* web_view) {
  auto collect = [](GtkWidget* child, gpointer data) {
    static_cast<std::vector<GtkWidget*>*>(data)->push_back(child);
  };
  std::vector<GtkWidget*> all, own;
  gtk_container_forall(GTK_CONTAINER(web_view), collect, &all);
  gtk_container_foreach(GTK_CONTAINER(web_view), collect, &own);
  std::erase_if(all, [&own](GtkWidget* child) {
    return std::ranges::find(own, child) != own.end() || GTK_IS_TEXT_VIEW(child) ||
           WEBKIT_IS_WEB_VIEW_BASE(child);
  });
  return all;
}

void on_process_ended(WebKitWebView* web_view, WebKitWebProcessTerminationReason, gpointer) {
  // Destroyed, a script dialog answers its page as Escape does, and the login
  // dialog cancels its request: with nothing to answer, the engine lets the
  // answer go.
  for (GtkWidget* dialog : engine_dialogs(web_view)) gtk_widget_destroy(dialog);
  cancel_printing(web_view);
}

}  // namespace

bool dialog_waits(std::string_view type) {
  if (type == kLoginDialog) return false;
  if (type != kScriptDialog) {
    static auto* logged = new std::set<std::string, std::less<>>;
    if (!logged->contains(type)) {
      logged->emplace(type);
      logging::log(logging::Level::Warn, kTarget, "unknown page dialog taken for a wait",
                   {{"type", std::string(type)}});
    }
  }
  return true;
}

bool waits_on_user(WebKitWebView* web_view) {
  if (printing(web_view)) return true;
  return std::ranges::any_of(engine_dialogs(web_view), [](GtkWidget* dialog) {
    return dialog_waits(G_OBJECT_TYPE_NAME(dialog));
  });
}

void close_dialogs_with_process(WebKitWebView* web_view) {
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_process_ended), nullptr);
}

}  // namespace vardeko_lib::webview
