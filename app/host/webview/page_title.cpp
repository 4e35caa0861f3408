#include "app/host/webview/page_title.h"

#include <utility>

namespace vardeko_lib::webview {
namespace {

constexpr const char* kTitles = "vardeko-page-titles";
// A script world of the host's own: the page's scripts cannot answer in it
// for their document.
constexpr const char* kWorld = "vardeko-title";

struct PageTitles {
  std::function<void(const std::string&)> report;
  // Whose the view's title is.
  enum class Owner { Page, EndedProcess, NewPage } owner = Owner::Page;
};

void report(PageTitles* titles, const char* title) {
  titles->owner = PageTitles::Owner::Page;
  titles->report(title ? title : "");
}

void on_title(WebKitWebView* web_view, GParamSpec*, gpointer data) {
  auto* titles = static_cast<PageTitles*>(data);
  if (titles->owner != PageTitles::Owner::EndedProcess) {
    report(titles, webkit_web_view_get_title(web_view));
  }
}

void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<PageTitles*>(data)->owner = PageTitles::Owner::EndedProcess;
}

// The call holds the view, and the view its titles.
void on_title_read(GObject* source, GAsyncResult* result, gpointer data) {
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value == nullptr) return;
  auto* titles = static_cast<PageTitles*>(data);
  if (titles->owner == PageTitles::Owner::NewPage && jsc_value_is_string(value)) {
    gchar* title = jsc_value_to_string(value);
    report(titles, title);
    g_free(title);
  }
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  auto* titles = static_cast<PageTitles*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && titles->owner == PageTitles::Owner::EndedProcess) {
    titles->owner = PageTitles::Owner::NewPage;
  } else if (event == WEBKIT_LOAD_FINISHED && titles->owner == PageTitles::Owner::NewPage) {
    // The engine tells of a new document's title a moment after its load,
    // and not at all of an empty one, which the view had already: the page
    // is asked.
    webkit_web_view_evaluate_javascript(web_view, "document.title", -1, kWorld, nullptr, nullptr,
                                        on_title_read, titles);
  }
}

}  // namespace

void report_page_titles(WebKitWebView* web_view, std::function<void(const std::string&)> report) {
  auto* titles = new PageTitles{std::move(report)};
  g_object_set_data_full(G_OBJECT(web_view), kTitles, titles,
                         [](gpointer data) { delete static_cast<PageTitles*>(data); });
  g_signal_connect(web_view, "notify::title", G_CALLBACK(on_title), titles);
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_process_ended), titles);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), titles);
}

}  // namespace vardeko_lib::webview
