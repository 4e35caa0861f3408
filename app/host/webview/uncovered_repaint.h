#pragma once
// A window with web views that draws again, at once, what another window
// uncovered on an X server without a compositing manager (a window moved away
// over it, a menu closed). The engine's accelerated compositing draws the web
// views through GDK's OpenGL path, and GDK presents a repaint of only part of
// such a window by copying that part into the front buffer. After an expose
// that copy does not reach the screen (seen with Mesa under Xvfb, which has
// no buffer age): the views draw the uncovered part and the screen keeps the
// server's grey fill, or the old pixels, until the whole window is drawn for
// some other reason. A repaint of the whole window is presented by a buffer
// swap instead, which shows. Main thread only.
#include <gtk/gtk.h>

namespace vardeko_lib::webview {

// From now on, whenever the X server exposes part of the window, the whole
// window is drawn again. Nothing on other displays (Wayland composites).
void repaint_whole_when_uncovered(GtkWindow* window);

}  // namespace vardeko_lib::webview
