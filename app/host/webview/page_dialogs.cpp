#include "app/host/webview/page_dialogs.h"

#include <gtk/gtk.h>

#include <vector>

#include "app/host/webview/print_runs.h"

namespace vardeko_lib::webview {
namespace {

// The engine's script dialogs in the view: internal children of it, of the
// engine's own type. None before the engine made its first one.
std::vector<GtkWidget*> script_dialogs(WebKitWebView* web_view) {
  struct Search {
    GType type;
    std::vector<GtkWidget*> found;
  } search{g_type_from_name("WebKitScriptDialogImpl"), {}};
  if (search.type == 0) return {};
  gtk_container_forall(
      GTK_CONTAINER(web_view),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (G_TYPE_CHECK_INSTANCE_TYPE(child, s->type)) s->found.push_back(child);
      },
      &search);
  return search.found;
}

void on_process_ended(WebKitWebView* web_view, WebKitWebProcessTerminationReason, gpointer) {
  // Destroyed, a script dialog answers its page as Escape does: with nothing
  // to answer, the engine lets the answer go.
  for (GtkWidget* dialog : script_dialogs(web_view)) gtk_widget_destroy(dialog);
  cancel_printing(web_view);
}

}  // namespace

bool waits_on_user(WebKitWebView* web_view) {
  return printing(web_view) || !script_dialogs(web_view).empty();
}

void close_dialogs_with_process(WebKitWebView* web_view) {
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_process_ended), nullptr);
}

}  // namespace vardeko_lib::webview
