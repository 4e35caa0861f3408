// The engine's floor for bench/engine_compare.py: a bare WebKitGTK program,
// with nothing of the application in it, that does what the application does
// with its web views and no more. One window of the main window's size holds
// one page in a web context of its own (where the application shows its front
// end) and, above it in a fixed layer, N pages opened the way an account is:
// each in its own web context with a persistent data store (data, cache and
// cookies under its own folder), hidden. Every setting is WebKit's default.
//   vardeko_bare_engine <page address> <N> <data folder>
// Prints "first-load <µs since the epoch>" when the first page has loaded and
// "ready" once every page has; runs until it is ended by a signal.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 820;

int g_pending = 0;
bool g_first_loaded = false;

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer first) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (first != nullptr && !g_first_loaded) {
    g_first_loaded = true;
    std::printf("first-load %lld\n", static_cast<long long>(g_get_real_time()));
  }
  if (--g_pending == 0) std::printf("ready\n");
  std::fflush(stdout);
}

WebKitWebView* open_view(WebKitWebContext* context, const std::string& address, bool first) {
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  ++g_pending;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed),
                   first ? GINT_TO_POINTER(1) : nullptr);
  webkit_web_view_load_uri(view, address.c_str());
  return view;
}

// An account's context: its own persistent store, cookies kept in SQLite.
WebKitWebContext* account_context(const std::string& folder) {
  const std::string data = folder + "/data", cache = folder + "/cache";
  g_mkdir_with_parents(folder.c_str(), 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  const std::string cookies = folder + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <page address> <N> <data folder>\n", argv[0]);
    return 2;
  }
  const std::string address = argv[1];
  const int accounts = std::atoi(argv[2]);
  const std::string folder = argv[3];

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare engine");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);

  WebKitWebsiteDataManager* ephemeral = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* first_context = webkit_web_context_new_with_website_data_manager(ephemeral);
  g_object_unref(ephemeral);
  gtk_container_add(GTK_CONTAINER(overlay),
                    GTK_WIDGET(open_view(first_context, address + "front", true)));

  GtkWidget* layer = gtk_fixed_new();
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer, TRUE);
  gtk_widget_show_all(window);

  for (int n = 0; n < accounts; ++n) {
    WebKitWebContext* context = account_context(folder + "/profile-" + std::to_string(n));
    WebKitWebView* view = open_view(context, address + "account-" + std::to_string(n), false);
    gtk_widget_set_size_request(GTK_WIDGET(view), kWidth - 300, kHeight);
    gtk_fixed_put(GTK_FIXED(layer), GTK_WIDGET(view), 300, 0);
    gtk_widget_hide(GTK_WIDGET(view));
  }
  gtk_main();
  return 0;
}
