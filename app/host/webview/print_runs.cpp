#include "app/host/webview/print_runs.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/host/logging/logger.h"
#include "app/host/webview/print_gate.h"
#include "app/host/webview/user_press.h"

namespace vardeko_lib::webview {
namespace {

constexpr std::string_view kTarget = "vardeko_lib::webview_host";

constexpr const char* kPrintWatch = "vardeko-print-watch";

// The print dialog is modal over every window of the application: one at a time.
bool print_dialog_open = false;

// A web view's print gate, kept on the view (account views and popups alike).
struct PrintWatch {
  std::string label;  // the account's view that the page belongs to
  std::function<GtkAccelGroup*()> shortcuts;
  PrintGate gate;
};

// On screen: the view and its window are shown, and the window is not
// minimized. A hidden account's view is not drawable.
bool shown(GtkWidget* widget) {
  if (!gtk_widget_is_drawable(widget)) return false;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(top) || !gtk_widget_get_visible(top)) return false;
  GdkWindow* gdk = gtk_widget_get_window(top);
  if (gdk == nullptr) return false;
  const GdkWindowState state = gdk_window_get_state(gdk);
  return (state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
}

// A press in the view lets its page ask for the print dialog once more.
gboolean on_print_input(GtkWidget* widget, GdkEvent* event, gpointer) {
  if (!user_press(event)) return FALSE;
  if (auto* watch = static_cast<PrintWatch*>(g_object_get_data(G_OBJECT(widget), kPrintWatch))) {
    watch->gate.user_acted();
  }
  return FALSE;
}

// One print dialog that the engine runs, from the request until the engine
// is done. The engine makes the dialog and runs its loop inside its own print,
// after the "print" signal's handlers have returned: the dialog is looked for
// from within that loop. It is closed when it is destroyed, and the run is
// over once the loop that delivered the request runs again.
struct PrintRun {
  GtkWindow* parent;        // our reference
  WebKitWebView* web_view;  // our reference: the engine prints from it after the dialog
  std::function<GtkAccelGroup*()> shortcuts;
  int depth;                    // of the main loop dispatch that delivered the request
  GtkWidget* dialog = nullptr;  // our reference, once found
  bool closed = false;
  // The view goes: its dialog is answered with Cancel as soon as it is there.
  bool cancelled = false;
};

// The runs under way, oldest first.
std::vector<PrintRun*>& runs() {
  static auto* all = new std::vector<PrintRun*>;
  return *all;
}

// The next request may open a dialog as soon as this one's has gone: a page
// that printed on its own asks again at once.
void close_print_run(PrintRun* run) {
  if (run->closed) return;
  run->closed = true;
  print_dialog_open = false;
}

// GTK's accessibility layer reads the tab label of each page of a notebook
// as the page goes, from the notebook that no longer holds it: one critical
// per page of the dialog whenever an assistive technology listens, however
// the dialog was closed. Of a notebook that shows no tabs it reads none.
void hide_tabs(GtkWidget* widget, gpointer) {
  if (GTK_IS_NOTEBOOK(widget)) gtk_notebook_set_show_tabs(GTK_NOTEBOOK(widget), FALSE);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), hide_tabs, nullptr);
}

// Runs before GTK takes the dialog apart.
void on_print_dialog_destroyed(GtkWidget* dialog, gpointer data) {
  hide_tabs(dialog, nullptr);
  close_print_run(static_cast<PrintRun*>(data));
}

// The open print dialog: GTK's own, modal, over the view's window. Another
// modal dialog there (a file chooser) is not it.
GtkWidget* find_print_dialog(GtkWindow* parent) {
  const GType print_dialog = g_type_from_name("GtkPrintUnixDialog");
  if (print_dialog == 0) return nullptr;
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l != nullptr && found == nullptr; l = l->next) {
    GtkWindow* window = GTK_WINDOW(l->data);
    if (G_TYPE_CHECK_INSTANCE_TYPE(window, print_dialog) && gtk_window_get_modal(window) &&
        gtk_window_get_transient_for(window) == parent) {
      found = GTK_WIDGET(window);
    }
  }
  g_list_free(toplevels);
  return found;
}

// Takes the run's dialog once the engine shows it, and lends it the
// shortcuts that must still work while it is open. False while there is none.
bool adopt_dialog(PrintRun* run) {
  if (run->dialog != nullptr) return true;
  GtkWidget* dialog = find_print_dialog(run->parent);
  if (dialog == nullptr) return false;
  run->dialog = GTK_WIDGET(g_object_ref(dialog));
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_print_dialog_destroyed), run);
  if (run->shortcuts) {
    GtkAccelGroup* keys = run->shortcuts();
    gtk_window_add_accel_group(GTK_WINDOW(dialog), keys);
    g_object_unref(keys);
  }
  return true;
}

// The engine goes on with a cancelled print as with the user's Cancel; only
// its "Print" needs the view. The dialog is looked for at once: the window
// it is over may go with the view, and it would not be found after.
void answer_cancel(PrintRun* run) {
  run->cancelled = true;
  if (adopt_dialog(run) && !run->closed) {
    gtk_dialog_response(GTK_DIALOG(run->dialog), GTK_RESPONSE_CANCEL);
  }
}

gboolean watch_print_run(gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  // Back in the loop that delivered the request: the engine's dialog has
  // closed, and the engine is done with the view.
  if (g_main_depth() <= run->depth) return G_SOURCE_REMOVE;
  if (run->dialog != nullptr || !adopt_dialog(run)) return G_SOURCE_CONTINUE;
  if (run->cancelled) answer_cancel(run);
  return G_SOURCE_CONTINUE;
}

void end_print_run(gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  std::erase(runs(), run);
  close_print_run(run);
  if (run->dialog != nullptr) {
    g_signal_handlers_disconnect_by_data(run->dialog, run);
    g_object_unref(run->dialog);
  }
  g_object_unref(run->parent);
  g_object_unref(run->web_view);
  delete run;
}

// A page's print(): the engine's dialog would come up over the whole
// application from any view, as often as asked, so the gate decides whether it
// may. When it may, the engine runs it itself: its own run prints the frame
// that called print(), where one the host ran would print the whole page.
gboolean on_print(WebKitWebView* web_view, WebKitPrintOperation*, gpointer) {
  auto* watch = static_cast<PrintWatch*>(g_object_get_data(G_OBJECT(web_view), kPrintWatch));
  if (watch == nullptr) return TRUE;
  const PrintVerdict verdict = watch->gate.ask(shown(GTK_WIDGET(web_view)), print_dialog_open);
  if (verdict != PrintVerdict::Open) {
    if (watch->gate.refusal_starts_burst(std::chrono::steady_clock::now())) {
      logging::log(logging::Level::Info, kTarget, "print refused",
                   {{"webview", watch->label}, {"reason", std::string(reason(verdict))}});
    }
    return TRUE;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(web_view));
  if (!GTK_IS_WINDOW(top)) return TRUE;
  // The dialog runs its own loop: the view and its window may be closed
  // meanwhile, so both are held until the run is over.
  print_dialog_open = true;
  auto* run = new PrintRun{GTK_WINDOW(g_object_ref(top)), WEBKIT_WEB_VIEW(g_object_ref(web_view)),
                           watch->shortcuts, g_main_depth()};
  runs().push_back(run);
  g_timeout_add_full(G_PRIORITY_DEFAULT, 50, watch_print_run, run, end_print_run);
  return FALSE;
}

void free_print_watch(gpointer data) { delete static_cast<PrintWatch*>(data); }

}  // namespace

void watch_print(WebKitWebView* web_view, const std::string& label,
                 std::function<GtkAccelGroup*()> shortcuts) {
  g_object_set_data_full(G_OBJECT(web_view), kPrintWatch,
                         new PrintWatch{label, std::move(shortcuts), {}}, free_print_watch);
  g_signal_connect(web_view, "print", G_CALLBACK(on_print), nullptr);
  for (const char* press : kPressSignals) {
    g_signal_connect(web_view, press, G_CALLBACK(on_print_input), nullptr);
  }
}

bool printing(WebKitWebView* web_view) {
  return std::ranges::any_of(runs(),
                             [web_view](const PrintRun* run) { return run->web_view == web_view; });
}

void cancel_printing(WebKitWebView* web_view) {
  for (PrintRun* run : runs()) {
    if (run->web_view == web_view) answer_cancel(run);
  }
}

}  // namespace vardeko_lib::webview
