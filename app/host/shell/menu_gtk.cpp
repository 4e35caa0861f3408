#include "app/host/shell/menu_gtk.h"

#include <atomic>
#include <string>

namespace vardeko_lib::shell::menu {

namespace {

std::atomic<ClickSink*> g_sink{nullptr};

constexpr const char* kIdKey = "vardeko-menu-id";
constexpr const char* kStandardKey = "vardeko-menu-standard";

void on_item(GtkMenuItem* item, gpointer) {
  ClickSink* sink = g_sink.load();
  if (sink == nullptr) return;
  if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey))) {
    sink->clicked(id);
    return;
  }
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

void bind(GtkWidget* item, GtkAccelGroup* accel, const char* accelerator) {
  if (accel == nullptr || accelerator == nullptr || *accelerator == '\0') return;
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accelerator, &key, &mods);
  if (key != 0) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
}

}  // namespace

void set_click_sink(ClickSink* sink) { g_sink.store(sink); }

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
        g_object_set_data_full(G_OBJECT(item), kIdKey, g_strdup(entry.id.c_str()), g_free);
        bind(item, accel, gtk_accelerator(entry.shortcut).c_str());
        break;
      case Entry::Kind::Standard:
        item = gtk_menu_item_new_with_label(entry.label.c_str());
        g_object_set_data(G_OBJECT(item), kStandardKey,
                          GINT_TO_POINTER(static_cast<int>(entry.standard) + 1));
        bind(item, accel, standard_accelerator(entry.standard));
        break;
    }
    gtk_widget_set_sensitive(item, entry.enabled);
    if (entry.kind != Entry::Kind::Separator) {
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
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), gtk_menu_from(menu.entries, accel));
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_widget_show_all(bar);
  return bar;
}

}  // namespace vardeko_lib::shell::menu
