#pragma once
// Draws menu entries as GTK menus: the menu bar with its accelerators and the
// tray's menu. Every click, from a menu, its shortcut or the tray, reaches the
// one click sink that start-up installs, exactly once.
#include <gtk/gtk.h>

#include <functional>
#include <string_view>
#include <vector>

#include "app/host/shell/menu.h"
#include "app/host/webview/page_keys.h"

namespace vardeko_lib::shell::menu {

class ClickSink {
 public:
  virtual ~ClickSink() = default;
  // An item with an id was activated.
  virtual void clicked(std::string_view id) = 0;
  // One of the desktop's standard items was activated.
  virtual void standard(Standard which) = 0;
};

// Installed once by start-up; clicks before that are dropped.
void set_click_sink(ClickSink* sink);

// A menu of the entries; items with shortcuts get them on `accel` (none: no
// shortcuts are bound).
GtkWidget* gtk_menu_from(const std::vector<Entry>& entries, GtkAccelGroup* accel);

// The application's menu bar.
GtkWidget* gtk_menu_bar(GtkAccelGroup* accel);

// The menu bar's shortcuts for a window that has none (a detached account
// window, a popup), so that they work there too: each reaches the click sink
// as its menu item does, except that the keys of the window's own page (see
// page_key_of) call `page` instead of acting on the active account, and
// minimizing and full screen act on that window. A new reference.
GtkAccelGroup* gtk_window_shortcuts(webview::PageKeys page);
// The quit shortcut alone, for a modal dialog that keeps every other window
// from input (a new reference).
GtkAccelGroup* gtk_quit_shortcut();

// Leaves full screen when the window is in it, enters it otherwise.
void toggle_full_screen(GtkWindow* window);

}  // namespace vardeko_lib::shell::menu
