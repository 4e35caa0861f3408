#pragma once
// A window with web views that draws again, at once, what another window
// uncovered on an X server without a compositing manager (a window moved away
// over it, a menu closed). With the engine's accelerated compositing the web
// views draw through GDK's OpenGL path, and GDK presents a repaint of part of
// such a window by copying that part into the front buffer where the GL
// driver reports no buffer age (Mesa under Xvfb). After an expose, that copy
// does not reach the screen: the views draw the uncovered part, and the
// screen keeps the server's fill (the window's grey background) until the
// whole window is drawn for some other reason. A repaint of the whole window
// is presented by a buffer swap, which shows. (Without the engine's
// compositing, or with GDK's GL turned off, the part shows at once.) Main
// thread only.
#include <gtk/gtk.h>

namespace vardeko_lib::webview {

// From now on, whenever the X server exposes part of the window, the whole
// window is drawn again. Nothing on other displays (Wayland composites).
void repaint_whole_when_uncovered(GtkWindow* window);

}  // namespace vardeko_lib::webview
