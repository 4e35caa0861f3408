/*
 * Installs an application style sheet on the default GDK screen, at application priority, at most
 * once for each pointer.
 */
#include "app/host/webview/screen_style.h"

#include <algorithm>
#include <vector>

namespace vardeko_lib::webview {

void add_screen_style(const char* css) {
  // Entries are compared by pointer, not by text, so two equal strings at different addresses are
  // both installed. The vector is never deleted.
  static auto* added = new std::vector<const char*>;
  if (std::ranges::find(*added, css) != added->end()) return;
  added->push_back(css);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Only this function's own reference is dropped here, after the provider has been handed to the
  // screen.
  g_object_unref(provider);
}

}  // namespace vardeko_lib::webview
