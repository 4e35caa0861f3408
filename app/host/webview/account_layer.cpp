/*
 * Keeps each account view's rectangle on the view itself and answers the overlay's child-position
 * signal from it. A view is thus placed exactly where its latest Placement says, while children
 * without one get the overlay's own placement.
 */
#include "app/host/webview/account_layer.h"

namespace vardeko_lib::webview {

namespace {

// Where a view of the layer goes; set on the view, which it goes with.
constexpr const char* kPlacement = "vardeko-account-placement";

// Returning FALSE hands a child without a placement back to the overlay's default handling.
gboolean on_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* out, gpointer) {
  const auto* placement =
      static_cast<const Placement*>(g_object_get_data(G_OBJECT(child), kPlacement));
  if (placement == nullptr) return FALSE;
  // GTK allocates only widgets that were measured first.
  gtk_widget_get_preferred_size(child, nullptr, nullptr);
  *out = GdkRectangle{placement->x, placement->y, placement->width, placement->height};
  return TRUE;
}

void set_placement(GtkWidget* view, const Placement& placement) {
  // GLib frees the copy when the data is replaced or the view is finalized, so move needs no
  // delete.
  g_object_set_data_full(G_OBJECT(view), kPlacement, new Placement(placement),
                         [](gpointer data) { delete static_cast<Placement*>(data); });
}

}  // namespace

AccountLayer::AccountLayer(GtkOverlay* overlay) : overlay_(overlay) {
  g_signal_connect(overlay, "get-child-position", G_CALLBACK(on_child_position), nullptr);
}

void AccountLayer::put(GtkWidget* view, const Placement& placement) {
  set_placement(view, placement);
  gtk_overlay_add_overlay(overlay_, view);
}

bool AccountLayer::move(GtkWidget* view, const Placement& placement) {
  // Only a child of this overlay that carries a placement is one the layer put.
  if (gtk_widget_get_parent(view) != GTK_WIDGET(overlay_) ||
      g_object_get_data(G_OBJECT(view), kPlacement) == nullptr) {
    return false;
  }
  set_placement(view, placement);
  // Asks for a new allocation so the position handler runs again with the new rectangle.
  gtk_widget_queue_resize(view);
  return true;
}

GtkWindow* AccountLayer::window() const {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(overlay_));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace vardeko_lib::webview
