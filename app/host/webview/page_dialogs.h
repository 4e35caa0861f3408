#pragma once
// The dialogs in which a page waits on the user, on GTK: its script dialogs
// (alert, confirm, prompt, the leave prompt), which the engine puts into the
// page's view, and its print dialog. While one is open the page's process sits
// in the call that opened it, and looks hung to the engine. The engine's login
// dialog is no such wait: the page whose request asked for a login goes on
// running beside it. Main thread.
#include <webkit2/webkit2.h>

#include <string_view>

namespace vardeko_lib::webview {

// Whether the page of this view waits on the user in one of its dialogs,
// however many are open at once. Knows the engine's dialogs of a view that
// watch_dialogs has been given. Dialogs left under one that has gone are no
// wait: the engine no longer shows them, and the user cannot answer them.
bool waits_on_user(WebKitWebView* web_view);

// Whether an engine dialog of that type, in a page's view, is a wait of the
// page's. The engine's dialog types are internal, and another release may
// rename them or add others: every type but the login dialog's is a wait, so
// that an unknown one holds a reload rather than letting the page be ended
// while the user reads it. A type the host does not know is logged, once.
bool dialog_waits(std::string_view type);

// Notes every dialog the engine opens in the view from now on, and closes the
// dialogs of the view's page when its web process ends, whoever ended it, and
// when the view goes (the engine destroys only the newest); for a view that
// has shown nothing yet. The engine leaves a dialog of a process
// that is gone in the view, also once the page has loaded in a new process:
// nobody would answer it for a page that no longer exists, a script dialog
// would pass for a wait of the new page's, and any of them takes the clicks
// meant for the page. Its print dialog is answered with Cancel: there is
// nothing left to print.
void watch_dialogs(WebKitWebView* web_view);

}  // namespace vardeko_lib::webview
