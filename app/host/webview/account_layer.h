#pragma once
// The layer of the main window that holds the accounts' web views above the
// front end: each view is an overlay child of the window's GtkOverlay (whose
// main child is the front end's view), allocated exactly at its rectangle.
// The overlay gives each child an input window of that rectangle only, so a
// click outside an account's view reaches the front end underneath. (A
// pass-through container over the whole overlay would do the same for the
// page, but the engine's own dialogs in a view inside one take clicks as if
// they were drawn further left, by the view's distance from the window's
// left edge.) Main thread only.
#include <gtk/gtk.h>

#include "app/host/webview/view_shell.h"

namespace vardeko_lib::webview {

class AccountLayer {
 public:
  // Places the views put into the overlay at their rectangles from now on.
  // The overlay outlives the layer.
  explicit AccountLayer(GtkOverlay* overlay);
  AccountLayer(const AccountLayer&) = delete;
  AccountLayer& operator=(const AccountLayer&) = delete;

  // Adds the view at the rectangle, shown or hidden as it is.
  void put(GtkWidget* view, const Placement& placement);
  // Gives a view of this layer its new rectangle; false for any other widget.
  bool move(GtkWidget* view, const Placement& placement);
  // The window the layer is in; null while it is in none.
  GtkWindow* window() const;

 private:
  GtkOverlay* overlay_;
};

}  // namespace vardeko_lib::webview
