#pragma once
// The host's own widgets in the pages' windows (a notice bar, a find field)
// take their looks from a style sheet of the application's, for the whole
// screen. Main thread.
#include <gtk/gtk.h>

namespace vardeko_lib::webview {

// Adds the style sheet to the default screen, once per process however often
// it is asked; `css` lives as long as the process (a constant).
void add_screen_style(const char* css);

}  // namespace vardeko_lib::webview
