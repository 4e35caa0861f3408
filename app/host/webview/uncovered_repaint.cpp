/*
 * Makes an X11 expose repaint the whole window. At realize, a filter goes on the window's GDK
 * window; at each Expose it invalidates the whole window and lets GDK go on with the event. At
 * unrealize, the same filter with the same data is taken off.
 */
#include "app/host/webview/uncovered_repaint.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace vardeko_lib::webview {

namespace {

#ifdef GDK_WINDOWING_X11
// Seen before GDK takes the expose; GDK still draws the part it names.
GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  if (static_cast<XEvent*>(xevent)->type == Expose) {
    gdk_window_invalidate_rect(static_cast<GdkWindow*>(data), nullptr, TRUE);
  }
  return GDK_FILTER_CONTINUE;
}

void on_realize(GtkWidget* widget, gpointer) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (GDK_IS_X11_WINDOW(gdk)) gdk_window_add_filter(gdk, on_x_event, gdk);
}

void on_unrealize(GtkWidget* widget, gpointer) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (GDK_IS_X11_WINDOW(gdk)) gdk_window_remove_filter(gdk, on_x_event, gdk);
}
#endif

}  // namespace

void repaint_whole_when_uncovered(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), nullptr);
  g_signal_connect(window, "unrealize", G_CALLBACK(on_unrealize), nullptr);
  // Realize has already fired for a window realized before this call, so the filter is added now.
  if (gtk_widget_get_realized(GTK_WIDGET(window))) on_realize(GTK_WIDGET(window), nullptr);
#else
  (void)window;
#endif
}

}  // namespace vardeko_lib::webview
