#pragma once
// The notice of a detached account's window whose page has ended, or did not
// open: the main window's front end shows its banner and its failure panel
// for the active account only, and a detached account is never the active
// one, so its window would go on showing the last picture of a page that no
// longer runs, or a blank page. A bar above the page, as the banner: a warning
// sign, "Trang bị dừng, bấm Tải lại." and a "Tải lại" button, or "Không mở
// được trang. Kiểm tra kết nối mạng rồi thử lại." and a "Thử lại" button. A
// reload that failed under a page that stays is said there too: the main
// window, where the front end says it, is often behind this one. Main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace vardeko_lib::webview {

// Fills the window with the page below its notice, which shows from an end of
// the page's process that is not the host's own restart until a new page is
// in the view. The notice's button calls `reload`. Returns the notice, which
// lives as long as the window.
GtkWidget* hold_under_crash_notice(GtkWindow* window, WebKitWebView* page,
                                   std::function<void()> reload);

// Shows the notice that the page did not open, until a new page is in the view.
void show_not_opened_notice(GtkWidget* notice);

// Shows the notice that a reload did not go through and the page shown is
// the one from before, until a new page is in the view.
void show_not_reloaded_notice(GtkWidget* notice);

}  // namespace vardeko_lib::webview
