#pragma once
// The title of an account's page as the page gives it, which the unread count
// is read from. When the page's process ends (a crash, or the host's own
// restart of a hung page) the engine clears the view's title: that empty
// title is no page's, and the count of the page that ended stands until a new
// page is in the view and gives its own, an empty one too once it has loaded.
// Main thread.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace vardeko_lib::webview {

// Calls `report` with each title of the page in the view, until the view is
// destroyed.
void report_page_titles(WebKitWebView* web_view, std::function<void(const std::string&)> report);

}  // namespace vardeko_lib::webview
