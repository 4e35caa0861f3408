#pragma once
// The find field of a detached account's window. The main window's find bar
// belongs to its front end and searches the account shown there; a detached
// account's page is searched from its own window, with the same field, texts
// and keys: a bar above the page with the field ("Tìm trong trang"), previous
// and next buttons and a close button. Typing searches at every change,
// Enter and Shift+Enter go to the next and the previous match, case
// ignored and wrapping round; Escape or the close button closes it, clears
// the match and gives the keyboard back to the page, caret and all. Main
// thread.
#include <webkit2/webkit2.h>

#include <functional>

namespace vardeko_lib::webview {

// Puts a hidden find bar above the page, in the box that holds it, and
// returns what opens it with its field focused. The bar goes with the page's
// window; once it is gone, opening does nothing. None when the page is in no
// box.
std::function<void()> add_find_bar(WebKitWebView* page);

}  // namespace vardeko_lib::webview
