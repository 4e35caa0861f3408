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

// The engine's dialogs, per view. The engine lists only its newest dialog
// among a view's children: one opened under another (an alert under the login
// dialog of a request the page made before it) is alive, and its page may
// wait in it, but a walk of the children misses it, and the engine leaves it
// in the view when its process ends. So every widget the engine puts into a
// web view is noted as it comes, but for its helpers that are no dialog: the
// hidden text view that reads key bindings and a docked inspector. It is let
// go when it leaves the view (answered, or destroyed); a view's list goes
// with the view.
struct Dialogs {
  std::vector<GtkWidget*> open;  // in the order they came
  // The engine shows only the newest, and the older ones beneath it. Once it
  // has gone, those left are neither drawn nor reached by the user's clicks
  // and keys: nobody can answer them, and their page waits for good.
  bool shown_gone = false;
};
constexpr const char* kDialogs = "vardeko-engine-dialogs";

Dialogs* noted(GtkWidget* web_view, bool make) {
  auto* dialogs = static_cast<Dialogs*>(g_object_get_data(G_OBJECT(web_view), kDialogs));
  if (dialogs == nullptr && make) {
    dialogs = new Dialogs;
    g_object_set_data_full(G_OBJECT(web_view), kDialogs, dialogs,
                           [](gpointer data) { delete static_cast<Dialogs*>(data); });
  }
  return dialogs;
}

gboolean on_parent_set(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  auto* old_parent = count > 1 ? static_cast<GtkWidget*>(g_value_get_object(&values[1])) : nullptr;
  if (WEBKIT_IS_WEB_VIEW(old_parent)) {
    if (Dialogs* dialogs = noted(old_parent, false)) {
      auto& open = dialogs->open;
      const bool shown = !open.empty() && open.back() == widget;
      std::erase(open, widget);
      dialogs->shown_gone = !open.empty() && (dialogs->shown_gone || shown);
    }
  }
  GtkWidget* parent = gtk_widget_get_parent(widget);
  if (WEBKIT_IS_WEB_VIEW(parent) && !GTK_IS_TEXT_VIEW(widget) && !WEBKIT_IS_WEB_VIEW_BASE(widget)) {
    Dialogs* dialogs = noted(parent, true);
    dialogs->open.push_back(widget);
    dialogs->shown_gone = false;
  }
  return TRUE;  // stays for every later emission
}

// Once for the program, before the first view shows a page.
void note_dialogs() {
  static const gulong hook = g_signal_add_emission_hook(
      g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, on_parent_set, nullptr, nullptr);
  (void)hook;
}

// The engine's dialogs in the view, but for children of the view's own.
std::vector<GtkWidget*> engine_dialogs(WebKitWebView* web_view) {
  const Dialogs* dialogs = noted(GTK_WIDGET(web_view), false);
  if (dialogs == nullptr) return {};
  std::vector<GtkWidget*> own;
  gtk_container_foreach(
      GTK_CONTAINER(web_view),
      [](GtkWidget* child, gpointer data) {
        static_cast<std::vector<GtkWidget*>*>(data)->push_back(child);
      },
      &own);
  std::vector<GtkWidget*> out = dialogs->open;
  std::erase_if(out,
                [&own](GtkWidget* dialog) { return std::ranges::find(own, dialog) != own.end(); });
  return out;
}

void on_process_ended(WebKitWebView* web_view, WebKitWebProcessTerminationReason, gpointer) {
  // Destroyed, a script dialog answers its page as Escape does, and the login
  // dialog cancels its request: with nothing to answer, the engine lets the
  // answer go.
  for (GtkWidget* dialog : engine_dialogs(web_view)) gtk_widget_destroy(dialog);
  cancel_printing(web_view);
}

// A view takes down only the one dialog it lists when it leaves the screen
// (unrealized: it goes, or moves to another window). One under it would keep
// the windows of a parent that is gone, and fail GTK's own checks when it
// goes in turn; so each goes down with the view, and with a view that goes,
// it goes too: it would stay behind, alive, its parent a view that is gone.
void on_view_unrealized(GtkWidget* web_view, gpointer) {
  for (GtkWidget* dialog : engine_dialogs(WEBKIT_WEB_VIEW(web_view))) {
    if (gtk_widget_get_realized(dialog)) gtk_widget_unrealize(dialog);
  }
}
void on_view_destroyed(GtkWidget* web_view, gpointer) {
  for (GtkWidget* dialog : engine_dialogs(WEBKIT_WEB_VIEW(web_view))) gtk_widget_destroy(dialog);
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
  if (const Dialogs* dialogs = noted(GTK_WIDGET(web_view), false); dialogs && dialogs->shown_gone) {
    return false;
  }
  return std::ranges::any_of(engine_dialogs(web_view), [](GtkWidget* dialog) {
    return dialog_waits(G_OBJECT_TYPE_NAME(dialog));
  });
}

void watch_dialogs(WebKitWebView* web_view) {
  note_dialogs();
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_process_ended), nullptr);
  g_signal_connect(web_view, "unrealize", G_CALLBACK(on_view_unrealized), nullptr);
  g_signal_connect(web_view, "destroy", G_CALLBACK(on_view_destroyed), nullptr);
}

}  // namespace vardeko_lib::webview
