#include "app/host/webview/window_curtain.h"

#include <algorithm>

#include "platform/auth.h"

namespace vardeko_lib::webview {
namespace {

// The visible windows transient for one of `parents`.
std::vector<GtkWindow*> visible_over(const std::vector<GtkWindow*>& parents) {
  std::vector<GtkWindow*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l != nullptr; l = l->next) {
    auto* window = GTK_WINDOW(l->data);
    GtkWindow* parent = gtk_window_get_transient_for(window);
    if (parent != nullptr && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        std::ranges::find(parents, parent) != parents.end()) {
      found.push_back(window);
    }
  }
  g_list_free(toplevels);
  return found;
}

// Closes a menu or a list open over a page, as a click elsewhere does:
// hidden while open, its grab would keep every window of the application,
// the lock screen's too, from the user's clicks and keys.
void close_popup(GtkWindow* window) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  if (child != nullptr && GTK_IS_MENU_SHELL(child)) {
    gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    return;
  }
  // The engine's list of a <select> closes at any press while it is open.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk == nullptr) return;
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.window = GDK_WINDOW(g_object_ref(gdk));
  press->button.time = GDK_CURRENT_TIME;
  press->button.x = press->button.y = -1;
  press->button.button = GDK_BUTTON_PRIMARY;
  gdk_event_set_device(
      press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk))));
  gtk_widget_event(GTK_WIDGET(window), press);
  gdk_event_free(press);
}

}  // namespace

WindowCurtain::~WindowCurtain() {
  for (const Held& held : held_) g_signal_handlers_disconnect_by_data(held.window, this);
}

bool WindowCurtain::holds(GtkWindow* window) const {
  return std::ranges::any_of(held_, [window](const Held& held) { return held.window == window; });
}

void WindowCurtain::hold(GtkWindow* window, std::optional<Place> place) {
  if (holds(window)) return;
  held_.push_back(Held{window, place});
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
}

void WindowCurtain::on_destroy(GtkWidget* window, gpointer self) {
  auto* curtain = static_cast<WindowCurtain*>(self);
  g_signal_handlers_disconnect_by_data(window, curtain);
  std::erase_if(curtain->held_,
                [window](const Held& held) { return GTK_WIDGET(held.window) == window; });
}

void WindowCurtain::lower(const std::vector<GtkWindow*>& windows,
                          const std::vector<GtkWindow*>& stays) {
  down_ = true;
  std::vector<GtkWindow*> taken;
  for (GtkWindow* window : windows) {
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && !holds(window)) taken.push_back(window);
  }
  auto passed = [&](GtkWindow* w) {
    return std::ranges::find(taken, w) != taken.end() ||
           std::ranges::find(stays, w) != stays.end() ||
           g_strcmp0(gtk_widget_get_name(GTK_WIDGET(w)), vardeko_platform::kAuthPromptName) == 0;
  };
  // Down the chain of windows over them: a dialog over a dialog goes too.
  std::vector<GtkWindow*> layer = taken;
  layer.insert(layer.end(), stays.begin(), stays.end());
  while (!layer.empty()) {
    layer = visible_over(layer);
    std::erase_if(layer, passed);
    taken.insert(taken.end(), layer.begin(), layer.end());
  }
  // Held until the walk is over: closing a list destroys its window.
  for (GtkWindow* window : taken) g_object_ref(window);
  for (GtkWindow* window : taken) {
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP) {
      close_popup(window);
      continue;
    }
    Place place;
    gtk_window_get_position(window, &place.x, &place.y);
    gtk_window_get_size(window, &place.width, &place.height);
    hold(window, place);
    gtk_widget_hide(GTK_WIDGET(window));
  }
  for (GtkWindow* window : taken) g_object_unref(window);
}

void WindowCurtain::show_all(GtkWindow* window) {
  if (!down_) {
    gtk_widget_show_all(GTK_WIDGET(window));
    return;
  }
  gtk_container_foreach(
      GTK_CONTAINER(window), [](GtkWidget* child, gpointer) { gtk_widget_show_all(child); },
      nullptr);
  hold(window, std::nullopt);
}

void WindowCurtain::lift() {
  down_ = false;
  // One at a time: showing one may take another down with it.
  while (!held_.empty()) {
    Held held = held_.front();
    held_.erase(held_.begin());
    g_signal_handlers_disconnect_by_data(held.window, this);
    // A window mapped again is placed anew (under a window manager, wherever
    // that puts new windows): it goes back where it was by hand.
    if (held.place) {
      gtk_window_move(held.window, held.place->x, held.place->y);
      gtk_window_resize(held.window, held.place->width, held.place->height);
    }
    gtk_widget_show(GTK_WIDGET(held.window));
  }
}

}  // namespace vardeko_lib::webview
