/*
 * Turns the menu data into GTK widgets and accelerator groups. Each item stores its id, or its
 * Standard value plus one, as object data. on_item reads that data and forwards it to the one
 * process-wide ClickSink set through set_click_sink; a null sink drops clicks. For windows without
 * a menu bar, gtk_window_shortcuts binds the same shortcuts to closures. In those windows,
 * Minimize and FullScreen act on that window, page keys act on its own page through PageKeys, and
 * everything else goes to the sink. Each closure owns a heap Shortcut that is deleted when the
 * closure is freed.
 */
#include "app/host/shell/menu_gtk.h"

#include <atomic>
#include <string>
#include <utility>
#include <variant>

#include "core/kernel/overloaded.h"

namespace vardeko_lib::shell::menu {

namespace {

// The sink is not owned here. Handlers load it once per event, so a concurrent set_click_sink is
// seen as either the old or the new value.
std::atomic<ClickSink*> g_sink{nullptr};

constexpr const char* kIdKey = "vardeko-menu-id";
constexpr const char* kStandardKey = "vardeko-menu-standard";

void on_item(GtkMenuItem* item, gpointer) {
  ClickSink* sink = g_sink.load();
  if (sink == nullptr) return;
  // The id is checked first. Standard items never get kIdKey, so they fall through to the standard
  // lookup.
  if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey))) {
    sink->clicked(id);
    return;
  }
  // Values are stored plus one, so missing data reads as 0 and About, which is 0, is stored as 1.
  auto standard = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kStandardKey));
  if (standard > 0) sink->standard(static_cast<Standard>(standard - 1));
}

// The desktop's own shortcuts for the standard items that have one here. The
// editing items have none: the focused web view handles those keys itself.
const char* standard_accelerator(Standard which) {
  switch (which) {
    case Standard::Quit: return "<Control>q";
    case Standard::Minimize: return "<Control>m";
    case Standard::FullScreen: return "F11";
    default: return nullptr;
  }
}

// The entry's shortcut in GTK's syntax; empty for none.
std::string accelerator_of(const Entry& entry) {
  switch (entry.kind) {
    // Item shortcuts go through gtk_accelerator. Standard ones use only the fixed table above.
    case Entry::Kind::Item: return gtk_accelerator(entry.shortcut);
    case Entry::Kind::Standard: {
      const char* accelerator = standard_accelerator(entry.standard);
      return accelerator != nullptr ? accelerator : "";
    }
    case Entry::Kind::Separator: return {};
  }
  return {};
}

// The key of the entry's shortcut; key 0 for none.
std::pair<guint, GdkModifierType> key_of(const Entry& entry) {
  const std::string accelerator = accelerator_of(entry);
  guint key = 0;
  GdkModifierType mods{};
  if (!accelerator.empty()) gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
  return {key, mods};
}

void bind(GtkWidget* item, GtkAccelGroup* accel, const Entry& entry) {
  // With no accel group, items show no shortcut and get no key binding.
  if (accel == nullptr) return;
  auto [key, mods] = key_of(entry);
  if (key != 0) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
}

// One shortcut of a window without a menu bar.
struct Shortcut {
  Entry entry;
  // A copy of the caller's page callbacks is kept for each shortcut.
  webview::PageKeys page;
};

// Calls what the page key does in the window; nothing when it does nothing there.
void press_page_key(const webview::PageKeys& page, const PageKey& key) {
  std::visit(vardeko_core::kernel::overloaded{
                 [&](const page_key::Reload&) {
                   if (page.reload) page.reload();
                 },
                 [&](const page_key::Find&) {
                   if (page.find) page.find();
                 },
                 [&](const page_key::Zoom& z) {
                   if (page.zoom) page.zoom(z.step);
                 },
             },
             key);
}

// Always returns TRUE, so the key is consumed even when nothing acts: no sink, or an empty page
// callback.
gboolean on_shortcut(GtkAccelGroup*, GObject* window, guint, GdkModifierType, gpointer data) {
  const auto* shortcut = static_cast<const Shortcut*>(data);
  const Entry& entry = shortcut->entry;
  // The window's own state is the window's business, not the main window's.
  if (entry.kind == Entry::Kind::Standard && GTK_IS_WINDOW(window)) {
    if (entry.standard == Standard::Minimize) {
      gtk_window_iconify(GTK_WINDOW(window));
      return TRUE;
    }
    if (entry.standard == Standard::FullScreen) {
      toggle_full_screen(GTK_WINDOW(window));
      return TRUE;
    }
  }
  if (entry.kind == Entry::Kind::Item) {
    // Reload, find and zoom never reach the sink from these windows. If the window's PageKeys
    // lacks a callback, the key is simply swallowed.
    if (auto key = page_key_of(entry.id)) {
      press_page_key(shortcut->page, *key);
      return TRUE;
    }
  }
  ClickSink* sink = g_sink.load();
  if (sink == nullptr) return TRUE;
  if (entry.kind == Entry::Kind::Item) {
    sink->clicked(entry.id);
  } else {
    sink->standard(entry.standard);
  }
  return TRUE;
}

// Runs as the closure's finalize notifier, when the accel group drops the closure.
void free_shortcut(gpointer data, GClosure*) { delete static_cast<Shortcut*>(data); }

}  // namespace

// Every entry whose shortcut parses gets one closure. This covers items, plus Quit, Minimize and
// FullScreen among the standard entries. The returned group is newly created for the caller.
GtkAccelGroup* gtk_window_shortcuts(webview::PageKeys page) {
  GtkAccelGroup* group = gtk_accel_group_new();
  for (const auto& menu : build()) {
    for (const auto& entry : menu.entries) {
      auto [key, mods] = key_of(entry);
      if (key == 0) continue;
      GClosure* closure =
          g_cclosure_new(G_CALLBACK(on_shortcut), new Shortcut{entry, page}, free_shortcut);
      gtk_accel_group_connect(group, key, mods, GTK_ACCEL_VISIBLE, closure);
    }
  }
  return group;
}

GtkAccelGroup* gtk_quit_shortcut() {
  GtkAccelGroup* group = gtk_accel_group_new();
  Entry quit;
  quit.kind = Entry::Kind::Standard;
  quit.standard = Standard::Quit;
  auto [key, mods] = key_of(quit);
  // If Quit's accelerator did not parse, the group would be returned empty.
  if (key == 0) return group;
  GClosure* closure =
      g_cclosure_new(G_CALLBACK(on_shortcut), new Shortcut{quit, {}}, free_shortcut);
  gtk_accel_group_connect(group, key, mods, GTK_ACCEL_VISIBLE, closure);
  return group;
}

void set_click_sink(ClickSink* sink) { g_sink.store(sink); }

void toggle_full_screen(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Before the widget is realized there is no GdkWindow. That counts as not full screen, so the
  // first toggle goes full screen.
  const bool full = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
  if (full) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

GtkWidget* gtk_menu_from(const std::vector<Entry>& entries, GtkAccelGroup* accel) {
  GtkWidget* menu = gtk_menu_new();
  if (accel != nullptr) gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  for (const auto& entry : entries) {
    GtkWidget* item = nullptr;
    switch (entry.kind) {
      case Entry::Kind::Separator:
        item = gtk_separator_menu_item_new();
        break;
      case Entry::Kind::Item:
        // Labels are data (account names among them): no mnemonics, no markup.
        item = gtk_menu_item_new_with_label(entry.label.c_str());
        // The id is copied, and the copy is freed with the item, so the Entry may go away after
        // building.
        g_object_set_data_full(G_OBJECT(item), kIdKey, g_strdup(entry.id.c_str()), g_free);
        bind(item, accel, entry);
        break;
      case Entry::Kind::Standard:
        item = gtk_menu_item_new_with_label(entry.label.c_str());
        // The plus one here matches the minus one in on_item.
        g_object_set_data(G_OBJECT(item), kStandardKey,
                          GINT_TO_POINTER(static_cast<int>(entry.standard) + 1));
        bind(item, accel, entry);
        break;
    }
    // Disabled entries are greyed out and do not emit activate.
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.kind != Entry::Kind::Separator) {
      // Separators get no handler because they carry neither an id nor a standard value.
      g_signal_connect(item, "activate", G_CALLBACK(on_item), nullptr);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  return menu;
}

GtkWidget* gtk_menu_bar(GtkAccelGroup* accel) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& menu : build()) {
    GtkWidget* top = gtk_menu_item_new_with_label(menu.label.c_str());
    // The same accel group is shared by every submenu. The top-level items get no activate
    // handler, so clicking them only opens their submenu.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), gtk_menu_from(menu.entries, accel));
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_widget_show_all(bar);
  return bar;
}

}  // namespace vardeko_lib::shell::menu
