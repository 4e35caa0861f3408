#pragma once
// The notice of a detached account's window whose page has ended: the main
// window's front end shows its banner for the active account only, and a
// detached account is never the active one, so its window would go on showing
// the last picture of a page that no longer runs. A bar above the page, as the
// banner: a warning sign, "Trang bị dừng, bấm Tải lại." and a "Tải lại"
// button. Main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace vardeko_lib::webview {

// Fills the window with the page below its notice, which shows from an end of
// the page's process that is not the host's own restart until a new page is
// in the view. The notice's button calls `reload`.
void hold_under_crash_notice(GtkWindow* window, WebKitWebView* page, std::function<void()> reload);

}  // namespace vardeko_lib::webview
