#pragma once
// The print dialogs that the engine runs for a page's print(), on GTK: the
// print gate decides whether one may open; while one is open the host knows
// it (one at a time in the application, and the page's process waits in it),
// lends it the shortcuts that must still work, and answers it with Cancel when
// its view goes: the engine's "Print" on a view that is gone would crash the
// program. Main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace vardeko_lib::webview {

// Puts a print gate on the view (an account's view or one of its popups;
// `label` is the account's view) and handles its print requests.
// `shortcuts`: the shortcuts lent to an open dialog (a new reference), or none.
void watch_print(WebKitWebView* web_view, const std::string& label,
                 std::function<GtkAccelGroup*()> shortcuts);

// Whether a print of the view is under way: from its request until the engine
// is done with it. Its page's process waits all that time.
bool printing(WebKitWebView* web_view);

// Answers the view's print dialog with Cancel, now or as soon as the engine
// shows it; for a view that is about to go.
void cancel_printing(WebKitWebView* web_view);

}  // namespace vardeko_lib::webview
